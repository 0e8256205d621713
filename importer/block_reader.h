#pragma once
// The records of an open file, handed out one at a time but read many at a
// time: tens of thousands of users should not cost a file operation each.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/record_file.h"

namespace importer {

class BlockReader {
 public:
  // Reads `count` records from the file's current position.
  BlockReader(platform::RecordFile& file, std::int64_t count, std::size_t recordsPerBlock = 128);

  // The next record; valid until the next call. Reading more than `count`
  // records is a programming error.
  std::span<const std::uint8_t> Next();

 private:
  platform::RecordFile& file_;
  std::int64_t left_;  // records not yet read from the file
  std::size_t recordsPerBlock_;
  std::vector<std::uint8_t> block_;
  std::size_t at_ = 0;  // offset of the next record in block_
};

}  // namespace importer
