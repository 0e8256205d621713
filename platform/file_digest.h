#pragma once
// Digests of the records of files as they stand, to tell later whether what
// a pass left in them is still there: BLAKE2b (libsodium's generic hash) of
// 16 bytes per record. By the bytes alone: a file put back from a copy that
// holds the same bytes is the same file, and a write that sets the time back
// is still a write.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform {

using RecordDigest = std::array<std::uint8_t, 16>;

RecordDigest DigestOfBytes(std::span<const std::uint8_t> bytes);

// Of the records `records` (numbers from 0, ascending) of `recordSize` bytes
// of the file of DOS name `dosName`, in the same order; each is cut at the
// file's end (one wholly past it is taken as empty). The file is read in
// large blocks, from the first record asked for to the last, and once at
// most. A file that cannot be opened or read throws IoError.
std::vector<RecordDigest> DigestOfRecords(const std::string& dosName, std::size_t recordSize,
                                          const std::vector<std::int64_t>& records);

// The same of stretches of bytes (offset, length), ascending and apart, each
// cut at the file's end.
struct Stretch {
  std::int64_t offset = 0, length = 0;
};
std::vector<RecordDigest> DigestOfStretches(const std::string& dosName,
                                            const std::vector<Stretch>& stretches);

}  // namespace platform
