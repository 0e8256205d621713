#include "converter/record_pages.h"

#include <algorithm>
#include <cstring>

namespace converter {

void RecordPages::Load(platform::RecordFile& file, std::int64_t r) {
  Flush(file);
  recordSize_ = file.RecordSize();
  std::int64_t size = file.FileSize();
  if (r >= size) {
    // Let the file report the missing record the way it always does.
    Forget();
    file.Seek(std::min(r, size));
    std::vector<std::uint8_t> scratch(recordSize_);
    file.Read(scratch);
  }
  first_ = r - r % kPageRecords;
  count_ = std::min(kPageRecords, size - first_);
  bytes_.resize(std::size_t(count_) * recordSize_);
  file.Seek(first_);
  for (std::int64_t i = 0; i < count_; ++i) {
    file.Read(std::span<std::uint8_t>(At(first_ + i, recordSize_), recordSize_));
  }
}

void RecordPages::Read(platform::RecordFile& file, std::int32_t k, std::span<std::uint8_t> out) {
  std::int64_t r = std::int64_t(k) - 1;
  if (!Holds(r)) Load(file, r);
  std::memcpy(out.data(), At(r, recordSize_), recordSize_);
}

void RecordPages::Write(platform::RecordFile& file, std::int32_t k,
                        std::span<const std::uint8_t> in) {
  std::int64_t r = std::int64_t(k) - 1;
  if (!Holds(r)) Load(file, r);
  std::memcpy(At(r, recordSize_), in.data(), recordSize_);
  dirtyFrom_ = dirtyFrom_ < 0 ? r : std::min(dirtyFrom_, r);
  dirtyTo_ = std::max(dirtyTo_, r);
}

void RecordPages::Flush(platform::RecordFile& file) {
  if (dirtyFrom_ < 0) return;
  std::int64_t from = dirtyFrom_, to = dirtyTo_;
  dirtyFrom_ = dirtyTo_ = -1;
  // One run of records, unchanged ones between included, so the file's
  // write-behind takes it as one block.
  file.Seek(from);
  for (std::int64_t r = from; r <= to; ++r) {
    file.Write(std::span<const std::uint8_t>(At(r, recordSize_), recordSize_));
  }
}

void RecordPages::Forget() {
  first_ = count_ = 0;
  dirtyFrom_ = dirtyTo_ = -1;
}

}  // namespace converter
