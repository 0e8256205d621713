#pragma once
// Records written one at a time but handed to the file many at a time.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "platform/record_file.h"

namespace importer {

class BlockWriter {
 public:
  // Behind, the file's writes go on a thread of their own while the next
  // block fills; the file is then the writer's until Flush returns.
  enum class Writes { kHere, kBehind };
  explicit BlockWriter(platform::RecordFile& file, std::size_t recordsPerBlock = 128,
                       Writes writes = Writes::kHere);
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;
  ~BlockWriter();

  // One record of the file's record size.
  void Write(std::span<const std::uint8_t> record);
  // Room for the next record, to be filled before the next call; saves
  // building the record elsewhere and copying it.
  std::span<std::uint8_t> Append();
  // Hands what is pending to the file and waits until it is written; call it
  // before closing the file. A write that failed behind throws here.
  void Flush();

 private:
  // Passes the filled block on: written here, or swapped for the block the
  // writer behind has done with.
  void Hand();
  void WriteBehind();
  // Until the writer behind has nothing in hand; then rethrows its failure.
  void AwaitWriter(std::unique_lock<std::mutex>& lock);

  platform::RecordFile& file_;
  std::vector<std::uint8_t> block_;  // whole records
  std::size_t used_ = 0;             // bytes of block_ not yet handed over

  // The writer behind: it owns inHand_ while inHandUsed_ is not 0.
  std::thread writer_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::uint8_t> inHand_;
  std::size_t inHandUsed_ = 0;
  bool stop_ = false;
  std::exception_ptr failure_;
};

}  // namespace importer
