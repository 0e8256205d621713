#include "importer/block_writer.h"

#include <algorithm>

namespace importer {

BlockWriter::BlockWriter(platform::RecordFile& file, std::size_t recordsPerBlock)
    : file_(file), blockBytes_(std::max<std::size_t>(1, recordsPerBlock) * file.RecordSize()) {
  block_.reserve(blockBytes_);
}

void BlockWriter::Write(std::span<const std::uint8_t> record) {
  block_.insert(block_.end(), record.begin(), record.begin() + file_.RecordSize());
  if (block_.size() >= blockBytes_) Flush();
}

std::span<std::uint8_t> BlockWriter::Append() {
  if (block_.size() >= blockBytes_) Flush();
  const std::size_t at = block_.size();
  block_.resize(at + file_.RecordSize());
  return {block_.data() + at, file_.RecordSize()};
}

void BlockWriter::Flush() {
  if (block_.empty()) return;
  file_.WriteBlock(block_);
  block_.clear();
}

}  // namespace importer
