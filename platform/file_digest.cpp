#include "platform/file_digest.h"

#include <sodium.h>

#include <algorithm>

#include "platform/io_error.h"
#include "platform/paths.h"
#include "platform/record_file.h"

namespace platform {

namespace {

constexpr std::size_t kChunkBytes = 1 << 20;

void AddNumber(crypto_generichash_state& state, std::uint64_t n) {
  std::array<std::uint8_t, 8> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = std::uint8_t(n >> (8 * i));
  crypto_generichash_update(&state, bytes.data(), bytes.size());
}

void AddFile(crypto_generichash_state& state, const std::string& dosName,
             std::vector<std::uint8_t>& chunk) {
  if (!FileExists(dosName)) {
    AddNumber(state, 0);
    return;
  }
  RecordFile file;
  file.Assign(dosName);
  if (!file.Reset(1, FileAccess::kReadOnly)) throw IoError(kAccessDenied, HostPath(dosName));
  const std::int64_t size = file.ByteSize();
  AddNumber(state, 1);
  AddNumber(state, std::uint64_t(size));
  for (std::int64_t at = 0; at < size;) {
    const std::size_t n = std::size_t(std::min<std::int64_t>(size - at, kChunkBytes));
    chunk.resize(n);
    file.ReadBlock(chunk);
    crypto_generichash_update(&state, chunk.data(), n);
    at += std::int64_t(n);
  }
  file.Close();
}

}  // namespace

FileDigest DigestOfFiles(const std::vector<std::string>& dosNames) {
  if (sodium_init() < 0) throw IoError(kDiskReadError, "libsodium");
  crypto_generichash_state state;
  FileDigest digest{};
  crypto_generichash_init(&state, nullptr, 0, digest.size());
  std::vector<std::uint8_t> chunk;
  chunk.reserve(kChunkBytes);
  for (const std::string& name : dosNames) AddFile(state, name, chunk);
  crypto_generichash_final(&state, digest.data(), digest.size());
  return digest;
}

}  // namespace platform
