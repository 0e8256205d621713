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

void BlockWriter::Flush() {
  if (block_.empty()) return;
  file_.WriteBlock(block_);
  block_.clear();
}

}  // namespace importer
