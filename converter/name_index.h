#pragma once
// The name checksums of USERSIDX.BBS, through which the converter finds a
// known user. Built once per run and not extended by the users it adds, so a
// name added in this run is not found again in the same run.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/record_file.h"

namespace converter {

class NameIndex {
 public:
  // Reads the index file from its first record; `progress` is told the number
  // (from 0) of each record about to be read. Gives the number of entries.
  std::int64_t Load(platform::RecordFile& index,
                    const std::function<void(std::int64_t)>& progress = {});
  void Clear();
  std::int64_t Count() const { return count_; }
  // What Load allocates for an index file of `records` entries.
  static std::uint64_t TableBytes(std::int64_t records);

  // Record number (from 1) of the first entry whose checksum is
  // BbsCrc(UpperText(name)), or -1. Only the checksum is compared: two names
  // of equal checksum are the same user.
  std::int32_t FindBbsUser(std::string_view name) const;
  std::int32_t FindCrc(std::uint32_t crc) const;

 private:
  // Open addressing: 8 bytes a slot, at most half of them used, so the table
  // stays at a few tens of bytes per user whatever the files weigh.
  struct Slot {
    std::uint32_t crc = 0;
    std::int32_t record = 0;  // 0: empty
  };
  static std::size_t SlotsFor(std::int64_t entries);
  void Reserve(std::int64_t entries);
  void Insert(std::uint32_t crc, std::int32_t record);
  std::size_t Home(std::uint32_t crc) const;

  std::vector<Slot> slots_;
  std::int64_t count_ = 0;
};

}  // namespace converter
