#include "converter/record_pages.h"

#include <algorithm>
#include <cstring>

namespace converter {

void RecordPages::Expect(std::vector<std::int32_t> records) {
  expected_ = std::move(records);
  nextExpected_ = 0;
}

// From r on, the window takes in each announced record that follows within a
// short gap, while it has room.
std::int64_t RecordPages::WindowEnd(std::int64_t r, std::int64_t fileRecords) {
  const std::int64_t size = std::int64_t(recordSize_);
  const std::int64_t bridge = kReadBridgeBytes / size;
  const std::int64_t room = std::max<std::int64_t>(1, kWindowBytes / size);
  std::int64_t last = r;
  while (nextExpected_ < expected_.size()) {
    const std::int64_t e = std::int64_t(expected_[nextExpected_]) - 1;
    if (e > last) {
      if (e >= fileRecords || e - last - 1 > bridge || e - r >= room) break;
      last = e;
    }
    ++nextExpected_;
  }
  return last + 1;
}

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
  first_ = r;
  count_ = WindowEnd(r, size) - r;
  const std::size_t bytes = std::size_t(count_) * recordSize_;
  // Grown only, so that a window is never zero-filled before it is read.
  if (bytes_.size() < bytes) bytes_.resize(bytes);
  changed_.assign(std::size_t(count_), false);
  file.Seek(first_);
  file.ReadBlock(std::span<std::uint8_t>(bytes_).first(bytes));
}

void RecordPages::Read(platform::RecordFile& file, std::int32_t k, std::span<std::uint8_t> out) {
  std::int64_t r = std::int64_t(k) - 1;
  if (!Holds(r)) Load(file, r);
  std::memcpy(out.data(), At(r), recordSize_);
}

void RecordPages::Write(platform::RecordFile& file, std::int32_t k,
                        std::span<const std::uint8_t> in) {
  std::int64_t r = std::int64_t(k) - 1;
  if (!Holds(r)) Load(file, r);
  // A record written back as it was costs the disk nothing.
  if (std::memcmp(At(r), in.data(), recordSize_) == 0) return;
  std::memcpy(At(r), in.data(), recordSize_);
  changed_[std::size_t(r - first_)] = true;
  anyChanged_ = true;
}

void RecordPages::Flush(platform::RecordFile& file) {
  if (!anyChanged_) return;
  anyChanged_ = false;
  const std::int64_t bridge = kWriteBridgeBytes / std::int64_t(recordSize_);
  std::int64_t i = 0;
  while (i < count_) {
    if (!changed_[std::size_t(i)]) {
      ++i;
      continue;
    }
    // One run of changed records, short unchanged gaps included.
    std::int64_t last = i;
    for (std::int64_t j = i + 1; j < count_ && j - last - 1 <= bridge; ++j) {
      if (changed_[std::size_t(j)]) last = j;
    }
    file.Seek(first_ + i);
    file.WriteBlock(
        std::span<const std::uint8_t>(At(first_ + i), std::size_t(last - i + 1) * recordSize_));
    for (std::int64_t j = i; j <= last; ++j) changed_[std::size_t(j)] = false;
    i = last + 1;
  }
}

void RecordPages::Forget() {
  first_ = count_ = 0;
  anyChanged_ = false;
}

}  // namespace converter
