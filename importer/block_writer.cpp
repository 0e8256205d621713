/*
 * Gathers records in a buffer and passes them to the file as one block.
 */
#include "importer/block_writer.h"

#include <algorithm>

namespace importer {

BlockWriter::BlockWriter(platform::RecordFile& file, std::size_t recordsPerBlock)
    : file_(file), block_(std::max<std::size_t>(1, recordsPerBlock) * file.RecordSize()) {}

void BlockWriter::Write(std::span<const std::uint8_t> record) {
  const std::span<std::uint8_t> room = Append();
  std::copy_n(record.begin(), room.size(), room.begin());
}

std::span<std::uint8_t> BlockWriter::Append() {
  // A full block is written only when the next record arrives, because the caller is still filling
  // the last span. The final block therefore needs an explicit Flush.
  if (used_ == block_.size()) Flush();
  const std::size_t at = used_;
  used_ += file_.RecordSize();
  return {block_.data() + at, file_.RecordSize()};
}

void BlockWriter::Flush() {
  if (used_ == 0) return;
  file_.WriteBlock({block_.data(), used_});
  used_ = 0;
}

}  // namespace importer
