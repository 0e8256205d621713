#pragma once
// Fetching a file by URL into memory, for a site that takes the network's
// signed pair from a web server or a mounted share. Only http, https and
// file are spoken, and a redirect never leads to another scheme; the
// system's CA certificates and the usual proxy variables (http_proxy,
// https_proxy, no_proxy) apply. Nothing fetched is trusted here: the caller
// verifies what it gets.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

struct TransferLimits {
  long connectMilliseconds = 15'000;
  // For the whole of one try, the connection included.
  long totalMilliseconds = 300'000;
  // Tries after the first, each after this pause; only for failures that a
  // later try may mend (no connection, a timeout, a server error).
  int retries = 2;
  long retryPauseMilliseconds = 5'000;
};

enum class TransferStatus {
  kFetched,
  kNotFound,  // the server or the share has no such file (HTTP 404, 410)
  kTooLarge,  // more than the bytes allowed
  kRefused,   // a URL of another scheme, or one the library cannot take
  kFailed,    // anything else: no connection, a timeout, a cut transfer
};

struct TransferResult {
  TransferStatus status = TransferStatus::kFailed;
  std::vector<std::uint8_t> bytes;  // what was fetched, when kFetched
  std::string reason;               // a few words on what failed otherwise
};

// Bytes received so far, and the whole size when the server said it (else 0).
using TransferProgress = std::function<void(std::int64_t received, std::int64_t total)>;

// Whether `url` is of a scheme this fetch speaks (http, https, file).
bool TransferSchemeAllowed(const std::string& url);

// The file at `url`, at most `maxBytes` of it: a longer one is kTooLarge,
// never more than `maxBytes` held. `progress` is called as bytes arrive.
TransferResult FetchUrl(const std::string& url, std::size_t maxBytes, const TransferLimits& limits,
                        const TransferProgress& progress = {});

}  // namespace platform
