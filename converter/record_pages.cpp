#include "converter/record_pages.h"

#include <algorithm>
#include <cstring>

#include "converter/batch_journal.h"

namespace converter {

void RecordPages::Attach(BatchJournal* journal, std::size_t file) {
  journal_ = journal;
  fileNumber_ = file;
}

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
  Leave(file);
  recordSize_ = file.RecordSize();
  std::int64_t size = file.FileSize();
  if (r >= size) {
    // Let the file report the missing record the way it always does.
    DropWindow();
    file.Seek(std::min(r, size));
    std::vector<std::uint8_t> scratch(recordSize_);
    file.Read(scratch);
  }
  first_ = r;
  count_ = WindowEnd(r, size) - r;
  // What is read must be what was written.
  for (const Held& h : held_) {
    if (first_ < h.first + h.count && h.first < first_ + count_) {
      WriteHeld(file);
      break;
    }
  }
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
  if (journal_ != nullptr) NoteBefore(r, in.data());
  std::memcpy(At(r), in.data(), recordSize_);
  changed_[std::size_t(r - first_)] = true;
  anyChanged_ = true;
}

// Only the stretches that differ, with short equal gaps between them taken
// along: a refresh changes a few fields of a record, and the journal need not
// hold the rest.
namespace {

// Whether the 8 bytes at `i` (fewer at the end of a record) differ.
bool StepDiffers(const std::uint8_t* a, const std::uint8_t* b, std::size_t i, std::size_t size) {
  if (size - i < 8) return std::memcmp(a + i, b + i, size - i) != 0;
  std::uint64_t x, y;
  std::memcpy(&x, a + i, 8);
  std::memcpy(&y, b + i, 8);
  return x != y;
}

}  // namespace

void RecordPages::NoteBefore(std::int64_t r, const std::uint8_t* after) {
  constexpr std::size_t kStep = 8, kGap = 16;
  const std::uint8_t* before = At(r);
  const std::int64_t base = r * std::int64_t(recordSize_);
  std::size_t i = 0;
  while (i < recordSize_) {
    if (!StepDiffers(before, after, i, recordSize_)) {
      i += kStep;
      continue;
    }
    const std::size_t start = i;
    std::size_t end = std::min(i + kStep, recordSize_), gap = 0;
    for (i += kStep; i < recordSize_; i += kStep) {
      if (StepDiffers(before, after, i, recordSize_)) {
        end = std::min(i + kStep, recordSize_);
        gap = 0;
      } else if ((gap += kStep) > kGap) {
        break;
      }
    }
    journal_->Note(fileNumber_, base + std::int64_t(start),
                   std::span<const std::uint8_t>(before + start, end - start));
  }
}

void RecordPages::WriteChanged(platform::RecordFile& file, std::int64_t first, std::int64_t count,
                               const std::uint8_t* bytes, std::vector<bool>& changed) {
  const std::int64_t size = std::int64_t(recordSize_);
  const std::int64_t bridge = kWriteBridgeBytes / size;
  std::int64_t i = 0;
  while (i < count) {
    if (!changed[std::size_t(i)]) {
      ++i;
      continue;
    }
    // One run of changed records, short unchanged gaps included.
    std::int64_t last = i;
    for (std::int64_t j = i + 1; j < count && j - last - 1 <= bridge; ++j) {
      if (changed[std::size_t(j)]) last = j;
    }
    file.Seek(first + i);
    file.WriteBlock(
        std::span<const std::uint8_t>(bytes + i * size, std::size_t((last - i + 1) * size)));
    for (std::int64_t j = i; j <= last; ++j) changed[std::size_t(j)] = false;
    i = last + 1;
  }
}

void RecordPages::Leave(platform::RecordFile& file) {
  if (!anyChanged_) return;
  anyChanged_ = false;
  if (journal_ == nullptr) {
    WriteChanged(file, first_, count_, bytes_.data(), changed_);
    return;
  }
  heldBytes_ += count_ * std::int64_t(recordSize_);
  held_.push_back({first_, count_, std::move(bytes_), std::move(changed_)});
  bytes_.clear();
  changed_.clear();
  if (!spare_.empty()) {
    bytes_ = std::move(spare_.back());
    spare_.pop_back();
  }
  DropWindow();
  if (heldBytes_ >= kHeldBytes) WriteHeld(file);
}

void RecordPages::WriteHeld(platform::RecordFile& file) {
  if (held_.empty()) return;
  journal_->SyncNotes();
  for (Held& h : held_) {
    WriteChanged(file, h.first, h.count, h.bytes.data(), h.changed);
    spare_.push_back(std::move(h.bytes));
  }
  held_.clear();
  heldBytes_ = 0;
  file.StartWriteBack();
}

void RecordPages::Flush(platform::RecordFile& file) {
  Leave(file);
  WriteHeld(file);
}

void RecordPages::DropWindow() {
  first_ = count_ = 0;
  anyChanged_ = false;
}

void RecordPages::Forget() {
  DropWindow();
  for (Held& h : held_) spare_.push_back(std::move(h.bytes));
  held_.clear();
  heldBytes_ = 0;
}

}  // namespace converter
