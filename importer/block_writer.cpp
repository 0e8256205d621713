/*
 * Gathers records into blocks and writes each block with one file operation, in the caller's
 * thread or in a thread of its own. The caller fills block_ while the thread writes inHand_, and
 * Hand swaps the two. A nonzero inHandUsed_ means that inHand_ belongs to the thread, zero that
 * the caller may swap. Flush must come last, as it alone hands over a partly filled block.
 */
#include "importer/block_writer.h"

#include <algorithm>
#include <utility>

namespace importer {

BlockWriter::BlockWriter(platform::RecordFile& file, std::size_t recordsPerBlock, Writes writes)
    : file_(file), block_(std::max<std::size_t>(1, recordsPerBlock) * file.RecordSize()) {
  if (writes == Writes::kHere) return;
  inHand_.resize(block_.size());
  try {
    writer_ = std::thread([this] { WriteBehind(); });
  } catch (const std::system_error&) {
    // No thread to be had: the writes go here.
  }
}

BlockWriter::~BlockWriter() {
  // The thread still writes a block it has in hand, but records left in block_ are dropped.
  if (!writer_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  writer_.join();
}

void BlockWriter::Write(std::span<const std::uint8_t> record) {
  const std::span<std::uint8_t> room = Append();
  std::copy_n(record.begin(), room.size(), room.begin());
}

std::span<std::uint8_t> BlockWriter::Append() {
  // A full block goes out only when the next record needs room, because the caller fills the last
  // span after Append has returned.
  if (used_ == block_.size()) Hand();
  const std::size_t at = used_;
  used_ += file_.RecordSize();
  return {block_.data() + at, file_.RecordSize()};
}

void BlockWriter::Hand() {
  if (used_ == 0) return;
  if (!writer_.joinable()) {
    file_.WriteBlock({block_.data(), used_});
    used_ = 0;
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  AwaitWriter(lock);
  std::swap(block_, inHand_);
  inHandUsed_ = used_;
  used_ = 0;
  lock.unlock();
  changed_.notify_all();
}

void BlockWriter::Flush() {
  Hand();
  if (!writer_.joinable()) return;
  std::unique_lock<std::mutex> lock(mutex_);
  AwaitWriter(lock);
}

void BlockWriter::AwaitWriter(std::unique_lock<std::mutex>& lock) {
  changed_.wait(lock, [this] { return inHandUsed_ == 0; });
  // An error of the thread surfaces here, in a later Hand or Flush of the caller, and is reported
  // once.
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void BlockWriter::WriteBehind() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stop_ || inHandUsed_ != 0; });
    if (inHandUsed_ == 0) return;
    // inHand_ and failure_ can be used without the lock: the caller touches them only after seeing
    // inHandUsed_ at 0, which is set under the lock after the write.
    lock.unlock();
    try {
      // Once one write failed, the rest would only leave a file with a hole.
      if (!failure_) file_.WriteBlock({inHand_.data(), inHandUsed_});
    } catch (...) {
      failure_ = std::current_exception();
    }
    lock.lock();
    inHandUsed_ = 0;
    changed_.notify_all();
  }
}

}  // namespace importer
