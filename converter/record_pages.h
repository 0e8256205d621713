#pragma once
// A window of consecutive records of one file, read at once and written back
// where it changed. Known users are converted in record order, and the
// records they need are announced beforehand, so each window is one read of
// the records wanted (with the short gaps between them) and one write per run
// of changed records, instead of a read and a write per user at scattered
// places.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/record_file.h"

namespace converter {

class RecordPages {
 public:
  // A gap of records nobody wants, up to this size, is read along with its
  // neighbours: the file's read-ahead would take it in anyway, and a window
  // this large is read straight into place.
  static constexpr std::int64_t kReadBridgeBytes = 64 * 1024;
  // A gap of unchanged records, up to this size, is written along with its
  // neighbours: cheaper than another system call.
  static constexpr std::int64_t kWriteBridgeBytes = 8 * 1024;
  // The most one window holds; large enough to be read straight into it.
  static constexpr std::int64_t kWindowBytes = 256 * 1024;

  // The records (from 1, ascending; repeats allowed) about to be read, so that
  // the wanted neighbours of a record come in the same read. Without it each
  // record is a window of its own.
  void Expect(std::vector<std::int32_t> records);
  // Record k (from 1). A record beyond the end of the file throws IoError 100,
  // as reading it directly would.
  void Read(platform::RecordFile& file, std::int32_t k, std::span<std::uint8_t> out);
  // Record k, which must exist; it reaches the file when its window is left
  // or at Flush, and only when its bytes changed.
  void Write(platform::RecordFile& file, std::int32_t k, std::span<const std::uint8_t> in);
  // Writes the changed records of the window back.
  void Flush(platform::RecordFile& file);
  // Drops the window without writing (after the file was closed).
  void Forget();

 private:
  bool Holds(std::int64_t r) const { return r >= first_ && r < first_ + count_; }
  void Load(platform::RecordFile& file, std::int64_t r);
  std::int64_t WindowEnd(std::int64_t r, std::int64_t fileRecords);
  std::uint8_t* At(std::int64_t r) {
    return bytes_.data() + (r - first_) * std::int64_t(recordSize_);
  }

  std::vector<std::uint8_t> bytes_;
  std::vector<bool> changed_;  // per record of the window
  bool anyChanged_ = false;
  std::size_t recordSize_ = 0;
  std::int64_t first_ = 0, count_ = 0;  // records from 0
  std::vector<std::int32_t> expected_;
  std::size_t nextExpected_ = 0;
};

}  // namespace converter
