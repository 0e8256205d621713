/*
 * Hashes byte strings and pieces of files. Record numbers are first turned into byte stretches, so
 * one loop reads the file for both kinds of request, moving a single buffer forward over it as the
 * ascending stretches advance.
 */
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

// sodium_init returns 1 when the library is already set up, so only a negative result is a failure
// and a repeated call does no harm.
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
  std::vector<Stretch> stretches;
  stretches.reserve(records.size());
  const auto length = std::int64_t(recordSize);
  for (const std::int64_t record : records) stretches.push_back({record * length, length});
  return DigestOfStretches(dosName, stretches);
}

std::vector<RecordDigest> DigestOfStretches(const std::string& dosName,
                                            const std::vector<Stretch>& stretches) {
  StartSodium();
  std::vector<RecordDigest> digests;
  digests.reserve(stretches.size());
  if (stretches.empty()) return digests;
  RecordFile file;
  file.Assign(dosName);
  if (!file.Reset(1, FileAccess::kReadOnly)) throw IoError(kFileNotFound, HostPath(dosName));
  const std::int64_t size = file.ByteSize();
  // The bytes of the file from `from` on, as far as they were read.
  std::vector<std::uint8_t> block;
  std::int64_t from = 0;
  for (const Stretch& stretch : stretches) {
    // In a file of 1000 bytes the stretch (960, 128) becomes 960 to 1000, and (1200, 128) the
    // empty 1000 to 1000, which still gets its digest.
    const std::int64_t start = std::min(stretch.offset, size);
    const std::int64_t end = std::min(start + stretch.length, size);
    // A stretch not wholly inside the block is loaded from its own start, so that its bytes lie
    // together for the hash.
    if (start < from || end > from + std::int64_t(block.size())) {
      from = start;
      // A full block, or more for a longer stretch, but not beyond the file's end, where a read is
      // an error.
      block.resize(std::size_t(std::min(std::max(kBlockBytes, end - start), size - start)));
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
