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

class BatchJournal;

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
  // With a journal, the changed windows left behind are kept back up to this
  // size and then written together, after one sync of the journal for all of
  // their before-images: a sync costs little more than the bytes it writes,
  // and a smaller hold is less memory to fill.
  static constexpr std::int64_t kHeldBytes = 2 * 1024 * 1024;

  // From now on the bytes each write changes are noted in `journal`, as file
  // number `file`, and no change reaches the file before the journal has it
  // on the disk. Without a journal each window is written when it is left.
  void Attach(BatchJournal* journal, std::size_t file);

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
  // Writes the changed records back, those kept back included.
  void Flush(platform::RecordFile& file);
  // Drops the window and what is kept back, without writing.
  void Forget();
  // The windows kept back: their size, and their writing to the file (once
  // the journal has their before-images on the disk).
  std::int64_t HeldBytes() const { return heldBytes_; }
  void WriteHeld(platform::RecordFile& file);

 private:
  bool Holds(std::int64_t r) const { return r >= first_ && r < first_ + count_; }
  void Load(platform::RecordFile& file, std::int64_t r);
  // The window is left: kept back with its changes, or written.
  void Leave(platform::RecordFile& file);
  void WriteChanged(platform::RecordFile& file, std::int64_t first, std::int64_t count,
                    const std::uint8_t* bytes, std::vector<bool>& changed);
  void NoteBefore(std::int64_t r, const std::uint8_t* after);
  void DropWindow();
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

  BatchJournal* journal_ = nullptr;
  std::size_t fileNumber_ = 0;
  // Windows left with changes that are not yet in the file.
  struct Held {
    std::int64_t first, count;
    std::vector<std::uint8_t> bytes;
    std::vector<bool> changed;
  };
  std::vector<Held> held_;
  std::int64_t heldBytes_ = 0;
  std::vector<std::vector<std::uint8_t>> spare_;  // buffers of written ones
};

}  // namespace converter
