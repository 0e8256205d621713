#pragma once
// Records written one at a time but handed to the file many at a time.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/record_file.h"

namespace importer {

class BlockWriter {
 public:
  explicit BlockWriter(platform::RecordFile& file, std::size_t recordsPerBlock = 128);
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;

  // One record of the file's record size.
  void Write(std::span<const std::uint8_t> record);
  // Room for the next record, to be filled before the next call; saves
  // building the record elsewhere and copying it.
  std::span<std::uint8_t> Append();
  // Hands what is pending to the file; call it before closing the file.
  void Flush();

 private:
  platform::RecordFile& file_;
  std::vector<std::uint8_t> block_;  // whole records
  std::size_t used_ = 0;             // bytes of block_ not yet handed over
};

}  // namespace importer
