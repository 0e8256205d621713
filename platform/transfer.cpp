#include "platform/transfer.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>

namespace platform {

namespace {

// The scheme of `url` in lower case, empty when it has none.
std::string SchemeOf(const std::string& url) {
  const std::size_t colon = url.find("://");
  if (colon == std::string::npos) return {};
  std::string scheme = url.substr(0, colon);
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme;
}

void StartLibrary() {
  static std::once_flag started;
  std::call_once(started, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Receiver {
  std::vector<std::uint8_t>* bytes = nullptr;
  std::size_t maxBytes = 0;
  bool tooLarge = false;
  const TransferProgress* progress = nullptr;
  // What a callback threw: no exception may cross the library's C frames,
  // so it ends the transfer and is thrown again once the library returns.
  std::exception_ptr failure;
};

std::size_t Receive(char* data, std::size_t size, std::size_t count, void* user) {
  auto& receiver = *static_cast<Receiver*>(user);
  const std::size_t n = size * count;
  if (n > receiver.maxBytes - receiver.bytes->size()) {
    // Ends the transfer: a file longer than it may be is not held at all.
    receiver.tooLarge = true;
    return 0;
  }
  try {
    receiver.bytes->insert(receiver.bytes->end(), data, data + n);
  } catch (...) {
    receiver.failure = std::current_exception();
    return 0;
  }
  return n;
}

int Progress(void* user, curl_off_t total, curl_off_t received, curl_off_t /*upTotal*/,
             curl_off_t /*upNow*/) {
  auto& receiver = *static_cast<Receiver*>(user);
  if (receiver.progress == nullptr || !*receiver.progress) return 0;
  try {
    (*receiver.progress)(received, total);
  } catch (...) {
    receiver.failure = std::current_exception();
    return 1;
  }
  return 0;
}

struct Attempt {
  TransferResult result;
  bool worthRetrying = false;
};

Attempt TryOnce(const std::string& url, const std::string& scheme, std::size_t maxBytes,
                const TransferLimits& limits, const TransferProgress& progress) {
  Attempt attempt;
  CURL* curl = curl_easy_init();
  if (curl == nullptr) {
    attempt.result.reason = "the transfer library could not start";
    return attempt;
  }
  std::array<char, CURL_ERROR_SIZE> error{};
  Receiver receiver{.bytes = &attempt.result.bytes,
                    .maxBytes = maxBytes,
                    .tooLarge = false,
                    .progress = &progress,
                    .failure = nullptr};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error.data());
  // Local files are read by ReadLocalFile, never here.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect stays within the scheme asked for: an https URL is never
  // answered over plain http, nor any URL from a local file.
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, scheme.c_str());
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, limits.connectMilliseconds);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, limits.totalMilliseconds);
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Receive);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &receiver);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &receiver);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  const CURLcode code = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  if (receiver.failure) std::rethrow_exception(receiver.failure);

  TransferResult& result = attempt.result;
  if (code == CURLE_OK) {
    result.status = TransferStatus::kFetched;
    return attempt;
  }
  result.bytes.clear();
  result.reason = error[0] != '\0' ? std::string(error.data()) : curl_easy_strerror(code);
  // The server's answer first: the page of a 404 may well be longer than
  // the file asked for.
  const bool httpError = status >= 400 || code == CURLE_HTTP_RETURNED_ERROR;
  if ((httpError && (status == 404 || status == 410)) || code == CURLE_FILE_COULDNT_READ_FILE ||
      code == CURLE_REMOTE_FILE_NOT_FOUND) {
    result.status = TransferStatus::kNotFound;
  } else if (httpError) {
    result.status = TransferStatus::kFailed;
    result.reason = "the server answered " + std::to_string(status);
    attempt.worthRetrying = status >= 500;
  } else if (receiver.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
    result.status = TransferStatus::kTooLarge;
    result.reason = "longer than " + std::to_string(maxBytes) + " bytes";
  } else if (code == CURLE_UNSUPPORTED_PROTOCOL || code == CURLE_URL_MALFORMAT) {
    result.status = TransferStatus::kRefused;
  } else {
    result.status = TransferStatus::kFailed;
    attempt.worthRetrying = true;
  }
  return attempt;
}

// A file:// URL's file, which the library would open as it is: a FIFO put
// on the share blocks its open and its reads for good, past every timeout,
// with the site lock held, and a device streams without end. Only a regular
// file is read, opened without waiting so that nothing else can make the
// open hang; then what is read is held to `maxBytes` as a download is.
Attempt ReadLocalFile(const std::string& url, std::size_t maxBytes,
                      const TransferProgress& progress) {
  Attempt attempt;
  TransferResult& result = attempt.result;
  result.status = TransferStatus::kRefused;
  CURLU* parsed = curl_url();
  char* host = nullptr;
  char* path = nullptr;
  if (parsed == nullptr || curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK ||
      curl_url_get(parsed, CURLUPART_PATH, &path, CURLU_URLDECODE) != CURLUE_OK) {
    result.reason = "not a file URL that can be read";
  } else if (curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK && host[0] != '\0' &&
             std::string(host) != "localhost") {
    result.reason = "a file URL names this machine's files only";
  }
  const std::string name = path != nullptr ? path : "";
  curl_free(host);
  curl_free(path);
  curl_url_cleanup(parsed);
  if (!result.reason.empty()) return attempt;

  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    result.status =
        error == ENOENT || error == ENOTDIR ? TransferStatus::kNotFound : TransferStatus::kFailed;
    result.reason = std::strerror(error);
    return attempt;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    result.status = TransferStatus::kFailed;
    result.reason = "not a regular file";
    return attempt;
  }
  std::vector<std::uint8_t>& bytes = result.bytes;
  bytes.reserve(std::min<std::size_t>(std::size_t(std::max<off_t>(info.st_size, 0)), maxBytes));
  std::array<std::uint8_t, 65'536> block{};
  for (;;) {
    const ssize_t n = ::read(fd, block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      bytes.clear();
      result.status = TransferStatus::kFailed;
      result.reason = std::strerror(error);
      attempt.worthRetrying = true;
      return attempt;
    }
    if (n == 0) break;
    if (std::size_t(n) > maxBytes - bytes.size()) {
      ::close(fd);
      bytes.clear();
      result.status = TransferStatus::kTooLarge;
      result.reason = "longer than " + std::to_string(maxBytes) + " bytes";
      return attempt;
    }
    bytes.insert(bytes.end(), block.begin(), block.begin() + n);
    if (progress) {
      try {
        progress(std::int64_t(bytes.size()), std::int64_t(info.st_size));
      } catch (...) {
        ::close(fd);
        throw;
      }
    }
  }
  ::close(fd);
  result.status = TransferStatus::kFetched;
  result.reason.clear();
  return attempt;
}

}  // namespace

bool TransferSchemeAllowed(const std::string& url) {
  const std::string scheme = SchemeOf(url);
  return scheme == "http" || scheme == "https" || scheme == "file";
}

TransferResult FetchUrl(const std::string& url, std::size_t maxBytes, const TransferLimits& limits,
                        const TransferProgress& progress) {
  if (!TransferSchemeAllowed(url)) {
    return {TransferStatus::kRefused, {}, "only http, https and file URLs are fetched"};
  }
  StartLibrary();
  const std::string scheme = SchemeOf(url);
  Attempt attempt;
  for (int tryNumber = 0;; ++tryNumber) {
    attempt = scheme == "file" ? ReadLocalFile(url, maxBytes, progress)
                               : TryOnce(url, scheme, maxBytes, limits, progress);
    if (!attempt.worthRetrying || tryNumber >= limits.retries) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(limits.retryPauseMilliseconds));
  }
  return std::move(attempt.result);
}

}  // namespace platform
