#pragma once
// UserFile from its current position, a block of whole records at a time
// (the record layer's scan), with the record numbers and views the
// database's passes work with.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/user_record.h"
#include "manager/manager_state.h"
#include "platform/record_file.h"

namespace manager {

class RecordBlocks {
 public:
  // `count` records from the file's current position, which is record `first`.
  explicit RecordBlocks(std::int64_t count, std::int64_t first = 0)
      : scan_(UserFile, count, kRecordsPerBlock), start_(first) {}

  bool ReadNext() {
    block_ = scan_.NextBlock();
    return !block_.empty();
  }
  // Record number of the block's first record.
  std::int64_t First() const { return start_ + scan_.Number(); }
  std::size_t Count() const { return block_.size() / formats::kUserRecordSize; }
  const formats::UserRecord& Record(std::size_t n) {
    std::ranges::copy(Bytes(n), record_.bytes().begin());
    return record_;
  }
  // Record n of the block in place.
  std::span<std::uint8_t, formats::kUserRecordSize> Bytes(std::size_t n) {
    return block_.subspan(n * formats::kUserRecordSize).first<formats::kUserRecordSize>();
  }
  // Records from .. to-1 of the block.
  std::span<std::uint8_t> Records(std::size_t from, std::size_t to) {
    return block_.subspan(from * formats::kUserRecordSize, (to - from) * formats::kUserRecordSize);
  }

 private:
  static constexpr std::size_t kRecordsPerBlock = 4096;
  platform::RecordScan scan_;
  std::int64_t start_;
  std::span<std::uint8_t> block_;
  formats::UserRecord record_;
};

}  // namespace manager
