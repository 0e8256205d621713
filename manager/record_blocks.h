#pragma once
// UserFile from its current position, read in blocks of whole records into
// one reused buffer: a pass over the database costs a few large reads, not a
// call per record.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/user_record.h"
#include "manager/manager_state.h"

namespace manager {

class RecordBlocks {
 public:
  // `count` records from the file's current position, which is record `first`.
  explicit RecordBlocks(std::int64_t count, std::int64_t first = 0)
      : left_(count), first_(first), bytes_(kRecordsPerBlock * formats::kUserRecordSize) {}

  bool ReadNext() {
    first_ += static_cast<std::int64_t>(count_);
    count_ = static_cast<std::size_t>(std::min<std::int64_t>(left_, kRecordsPerBlock));
    if (count_ == 0) return false;
    UserFile.ReadBlock(Records(0, count_));
    left_ -= static_cast<std::int64_t>(count_);
    return true;
  }
  // Record number of the block's first record.
  std::int64_t First() const { return first_; }
  std::size_t Count() const { return count_; }
  const formats::UserRecord& Record(std::size_t n) {
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(n * formats::kUserRecordSize),
                formats::kUserRecordSize, record_.bytes().begin());
    return record_;
  }
  // Record n of the block in place.
  std::span<std::uint8_t, formats::kUserRecordSize> Bytes(std::size_t n) {
    return std::span<std::uint8_t, formats::kUserRecordSize>(
        bytes_.data() + n * formats::kUserRecordSize, formats::kUserRecordSize);
  }
  // Records from .. to-1 of the block.
  std::span<std::uint8_t> Records(std::size_t from, std::size_t to) {
    return std::span<std::uint8_t>(bytes_).subspan(from * formats::kUserRecordSize,
                                                   (to - from) * formats::kUserRecordSize);
  }

 private:
  static constexpr std::size_t kRecordsPerBlock = 4096;
  std::int64_t left_;
  std::int64_t first_;
  std::size_t count_ = 0;
  std::vector<std::uint8_t> bytes_;
  formats::UserRecord record_;
};

}  // namespace manager
