/*
 * Serves single records from a buffer that is refilled a block at a time.
 */
#include "importer/block_reader.h"

#include <algorithm>
#include <stdexcept>

namespace importer {

BlockReader::BlockReader(platform::RecordFile& file, std::int64_t count,
                         std::size_t recordsPerBlock)
    : file_(file), left_(count), recordsPerBlock_(std::max<std::size_t>(1, recordsPerBlock)) {}

std::span<const std::uint8_t> BlockReader::Next() {
  const std::size_t size = file_.RecordSize();
  if (at_ >= block_.size()) {
    if (left_ <= 0) throw std::logic_error("BlockReader: no records left");
    // The last block may be short: 300 records at 128 a block are read as 128, 128 and 44.
    // Refilling overwrites the buffer behind the span returned before.
    const auto records = static_cast<std::size_t>(std::min<std::int64_t>(left_, recordsPerBlock_));
    block_.resize(records * size);
    file_.ReadBlock(block_);
    left_ -= static_cast<std::int64_t>(records);
    at_ = 0;
  }
  std::span<const std::uint8_t> record(block_.data() + at_, size);
  at_ += size;
  return record;
}

}  // namespace importer
