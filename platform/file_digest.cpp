#include "platform/file_digest.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

#include "platform/io_error.h"
#include "platform/paths.h"
#include "platform/record_file.h"

namespace platform {

namespace {

// The files are cut into pieces of this size, hashed side by side: a large
// site's files are a gigabyte, and one core hashes about one a second.
constexpr std::int64_t kPieceBytes = 1 << 20;
constexpr unsigned kMostThreads = 8;

struct Piece {
  std::size_t file;
  std::int64_t offset, length;
  FileDigest digest{};
};

void AddNumber(crypto_generichash_state& state, std::uint64_t n) {
  std::array<std::uint8_t, 8> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = std::uint8_t(n >> (8 * i));
  crypto_generichash_update(&state, bytes.data(), bytes.size());
}

// The nanoseconds of a stamped modification time. A write sets the clock's
// time, which lands on this very nanosecond of the second once in a billion
// chances at most, and never again within the same second.
constexpr long kStampNanoseconds = 999999937;

// How a file is taken into the digest.
struct FileState {
  bool exists = false;
  bool stamped = false;
  struct stat status {};
};

FileState StateOf(const std::string& dosName) {
  FileState state;
  if (!FileExists(dosName)) return state;
  if (stat(HostPath(dosName).c_str(), &state.status) != 0) {
    throw IoError(kAccessDenied, HostPath(dosName));
  }
  state.exists = true;
  state.stamped = state.status.st_mtim.tv_nsec == kStampNanoseconds;
  return state;
}

void HashPiece(const std::string& dosName, Piece& piece, std::vector<std::uint8_t>& buffer) {
  RecordFile file;
  file.Assign(dosName);
  if (!file.Reset(1, FileAccess::kReadOnly)) throw IoError(kAccessDenied, HostPath(dosName));
  buffer.resize(std::size_t(piece.length));
  file.Seek(piece.offset);
  file.ReadBlock(buffer);
  file.Close();
  crypto_generichash(piece.digest.data(), piece.digest.size(), buffer.data(), buffer.size(),
                     nullptr, 0);
}

// Every piece hashed, on as many threads as the machine has cores (up to a
// few); the first failure is the one thrown.
void HashPieces(const std::vector<std::string>& dosNames, std::vector<Piece>& pieces) {
  std::atomic<std::size_t> next = 0;
  std::exception_ptr failure;
  std::mutex failed;
  auto work = [&] {
    std::vector<std::uint8_t> buffer;
    for (std::size_t i; (i = next++) < pieces.size();) {
      try {
        HashPiece(dosNames[pieces[i].file], pieces[i], buffer);
      } catch (...) {
        const std::lock_guard<std::mutex> hold(failed);
        if (!failure) failure = std::current_exception();
        next = pieces.size();
      }
    }
  };
  const unsigned threads =
      std::clamp<unsigned>(std::thread::hardware_concurrency(), 1,
                           unsigned(std::min<std::size_t>(kMostThreads, pieces.size())));
  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(work);
  work();
  for (std::thread& helper : helpers) helper.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace

FileDigest DigestOfFiles(const std::vector<std::string>& dosNames) {
  if (sodium_init() < 0) throw IoError(kDiskReadError, "libsodium");
  std::vector<FileState> states;
  std::vector<Piece> pieces;
  for (std::size_t f = 0; f < dosNames.size(); ++f) {
    states.push_back(StateOf(dosNames[f]));
    if (!states.back().exists || states.back().stamped) continue;
    const std::int64_t size = states.back().status.st_size;
    for (std::int64_t at = 0; at < size; at += kPieceBytes) {
      pieces.push_back({f, at, std::min(kPieceBytes, size - at)});
    }
  }
  if (!pieces.empty()) HashPieces(dosNames, pieces);
  // The whole: for each file whether it is there and how it is taken, its
  // size, then where it is and its time, or its pieces' digests.
  crypto_generichash_state state;
  FileDigest digest{};
  crypto_generichash_init(&state, nullptr, 0, digest.size());
  std::size_t piece = 0;
  for (std::size_t f = 0; f < dosNames.size(); ++f) {
    const FileState& file = states[f];
    AddNumber(state, !file.exists ? 0 : file.stamped ? 1 : 2);
    if (!file.exists) continue;
    AddNumber(state, std::uint64_t(file.status.st_size));
    if (file.stamped) {
      AddNumber(state, std::uint64_t(file.status.st_dev));
      AddNumber(state, std::uint64_t(file.status.st_ino));
      AddNumber(state, std::uint64_t(file.status.st_mtim.tv_sec));
      continue;
    }
    for (; piece < pieces.size() && pieces[piece].file == f; ++piece) {
      crypto_generichash_update(&state, pieces[piece].digest.data(), pieces[piece].digest.size());
    }
  }
  crypto_generichash_final(&state, digest.data(), digest.size());
  return digest;
}

FileDigest StampedDigestOfFiles(const std::vector<std::string>& dosNames) {
  for (const std::string& dosName : dosNames) {
    const FileState file = StateOf(dosName);
    if (!file.exists) continue;
    // Where the mark cannot be set or is not kept, the file is hashed whole.
    const struct timespec times[2] = {{0, UTIME_OMIT},
                                      {file.status.st_mtim.tv_sec, kStampNanoseconds}};
    (void)utimensat(AT_FDCWD, HostPath(dosName).c_str(), times, 0);
  }
  return DigestOfFiles(dosNames);
}

}  // namespace platform
