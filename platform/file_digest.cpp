#include "platform/file_digest.h"

#include <sodium.h>

#include <algorithm>

#include "platform/io_error.h"
#include "platform/paths.h"
#include "platform/record_file.h"

namespace platform {

namespace {

// Read at once: many records for one system call, little memory.
constexpr std::int64_t kBlockBytes = std::int64_t(4) << 20;

void StartSodium() {
  if (sodium_init() < 0) throw IoError(kDiskReadError, "libsodium");
}

}  // namespace

RecordDigest DigestOfBytes(std::span<const std::uint8_t> bytes) {
  StartSodium();
  RecordDigest digest{};
  crypto_generichash(digest.data(), digest.size(), bytes.data(), bytes.size(), nullptr, 0);
  return digest;
}

std::vector<RecordDigest> DigestOfRecords(const std::string& dosName, std::size_t recordSize,
                                          const std::vector<std::int64_t>& records) {
  StartSodium();
  std::vector<RecordDigest> digests;
  digests.reserve(records.size());
  if (records.empty()) return digests;
  RecordFile file;
  file.Assign(dosName);
  if (!file.Reset(1, FileAccess::kReadOnly)) throw IoError(kFileNotFound, HostPath(dosName));
  const std::int64_t size = file.ByteSize();
  const auto length = std::int64_t(recordSize);
  // The bytes of the file from `from` on, as far as they were read.
  std::vector<std::uint8_t> block;
  std::int64_t from = 0;
  const std::int64_t perBlock = std::max<std::int64_t>(1, kBlockBytes / length) * length;
  for (const std::int64_t record : records) {
    const std::int64_t start = std::min(record * length, size);
    const std::int64_t end = std::min(start + length, size);
    if (start < from || end > from + std::int64_t(block.size())) {
      from = start;
      block.resize(std::size_t(std::min(perBlock, size - start)));
      file.Seek(from);
      file.ReadBlock(block);
    }
    const std::span<const std::uint8_t> bytes(block.data() + (start - from),
                                              std::size_t(end - start));
    RecordDigest& digest = digests.emplace_back();
    crypto_generichash(digest.data(), digest.size(), bytes.data(), bytes.size(), nullptr, 0);
  }
  file.Close();
  return digests;
}

}  // namespace platform
