#pragma once
// The records a dry run would have rewritten, kept in memory instead: a user
// whose name comes twice in USERS.TVO must find his record as the first
// packet left it, as in a real run. Only the bytes that differ from the file
// are kept (a refresh changes a few fields), so a dry run of a large site
// needs little more memory than a run.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace converter {

class RecordOverlay {
 public:
  // Record k as the run would write it (`after`), with the file's bytes of
  // it (`before`). Records are at most 64 KiB.
  void Put(std::int32_t k, std::span<const std::uint8_t> before,
           std::span<const std::uint8_t> after);
  // The file's bytes of record k, changed as the run would have them.
  void Apply(std::int32_t k, std::span<std::uint8_t> record) const;

 private:
  // A table of open addressing from the record to its stretches, 8 bytes a
  // slot and at most half of them used: a dry run of a million users
  // changes half a million records, and a node and a vector of their own
  // would cost more than the bytes they keep.
  struct Slot {
    std::uint32_t key = 0;  // the record number plus 1; 0: empty
    std::uint32_t at = 0;   // where its stretches lie in the pool, or kNothing
  };
  static constexpr std::uint32_t kNothing = 0xFFFFFFFFu;
  // The stretches of all records, in blocks that are never moved: a record
  // written again gets a new place, the old one is left unused (a user comes
  // twice in USERS.TVO rarely).
  static constexpr std::size_t kBlockBytes = std::size_t(1) << 20;

  Slot* Find(std::uint32_t key);
  const Slot* Find(std::uint32_t key) const;
  void Grow();
  std::uint32_t Keep(std::span<const std::uint8_t> stretches);
  const std::uint8_t* Kept(std::uint32_t at) const {
    return blocks_[at / kBlockBytes].get() + at % kBlockBytes;
  }

  std::vector<Slot> slots_;
  std::size_t used_ = 0;
  std::vector<std::unique_ptr<std::uint8_t[]>> blocks_;
  std::size_t blockUsed_ = kBlockBytes;  // of the last block
  // Per record: the stretches' length (u16), then each stretch as u16
  // offset, u16 length and the bytes. Reused from one Put to the next.
  std::vector<std::uint8_t> scratch_;
};

}  // namespace converter
