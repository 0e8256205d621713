#pragma once
// A window of consecutive records of one file, read at once and written back
// as one run of records. Known users are converted in record order, so each
// window is read once and written once instead of one read and one write per
// user at scattered places.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/record_file.h"

namespace converter {

class RecordPages {
 public:
  static constexpr std::int64_t kPageRecords = 64;

  // Record k (from 1). A record beyond the end of the file throws IoError 100,
  // as reading it directly would.
  void Read(platform::RecordFile& file, std::int32_t k, std::span<std::uint8_t> out);
  // Record k, which must exist; it reaches the file when its window is left
  // or at Flush.
  void Write(platform::RecordFile& file, std::int32_t k, std::span<const std::uint8_t> in);
  // Writes the changed records of the window back.
  void Flush(platform::RecordFile& file);
  // Drops the window without writing (after the file was closed).
  void Forget();

 private:
  bool Holds(std::int64_t r) const { return r >= first_ && r < first_ + count_; }
  void Load(platform::RecordFile& file, std::int64_t r);
  std::uint8_t* At(std::int64_t r, std::size_t size) {
    return bytes_.data() + (r - first_) * std::int64_t(size);
  }

  std::vector<std::uint8_t> bytes_;
  std::size_t recordSize_ = 0;
  std::int64_t first_ = 0, count_ = 0;          // records from 0
  std::int64_t dirtyFrom_ = -1, dirtyTo_ = -1;  // inclusive, from 0
};

}  // namespace converter
