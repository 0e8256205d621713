/*
 * Finds a user's record number from the checksum of the name, through an open-addressed hash table
 * with linear probing. Loading sizes the table for the whole index before inserting, and lookups
 * then probe from the same home slot as the insertions did. Record numbers are stored from 1, so
 * that 0 can mark a free slot. The table is at least twice as large as the number of entries,
 * which guarantees the free slot that ends a probe.
 */
#include "converter/name_index.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "formats/bbs_user.h"
#include "kit/text_dates.h"

namespace converter {

using formats::BbsIndexEntry;
using formats::BbsNameCrc;
using formats::kBbsIndexEntrySize;

void NameIndex::Clear() {
  slots_.clear();
  slots_.shrink_to_fit();
  count_ = 0;
}

std::int64_t NameIndex::Load(platform::RecordFile& index,
                             const std::function<void(std::int64_t)>& progress) {
  Clear();
  // Record numbers are 32-bit; entries beyond that could never be addressed.
  std::int64_t records =
      std::min<std::int64_t>(index.FileSize(), std::numeric_limits<std::int32_t>::max());
  // Must precede the first Insert, which has no slot to probe in an empty table.
  Reserve(records);
  index.Seek(0);
  // A block of entries at a time; the progress still hears of each.
  platform::RecordScan scan(index, records, 8192);
  BbsIndexEntry entry;
  for (auto block = scan.NextBlock(); !block.empty(); block = scan.NextBlock()) {
    const std::int64_t first = scan.Number();
    for (std::size_t at = 0; at < block.size(); at += kBbsIndexEntrySize) {
      const std::int64_t i = first + std::int64_t(at / kBbsIndexEntrySize);
      if (progress) progress(i);
      std::copy_n(block.begin() + std::ptrdiff_t(at), kBbsIndexEntrySize, entry.bytes.begin());
      Insert(entry.NameCrc(), std::int32_t(i + 1));
      // Counts entries read, including those Insert drops for a repeated checksum.
      ++count_;
    }
  }
  return count_;
}

// The size stays a power of two so that a mask can replace the remainder. 100 entries need at
// least 200 slots and get 256; 8 or fewer get 16.
std::size_t NameIndex::SlotsFor(std::int64_t entries) {
  std::size_t size = 16;
  while (std::int64_t(size) < 2 * entries) size *= 2;
  return size;
}

// Applies the same cap as Load, so the size can be known without building the table.
std::uint64_t NameIndex::TableBytes(std::int64_t records) {
  records = std::min<std::int64_t>(records, std::numeric_limits<std::int32_t>::max());
  return std::uint64_t(SlotsFor(records)) * sizeof(Slot);
}

void NameIndex::Reserve(std::int64_t entries) {
  slots_.assign(SlotsFor(entries), Slot{});
}

std::size_t NameIndex::Home(std::uint32_t crc) const {
  // Fibonacci hashing spreads checksums that differ in few bits.
  return std::size_t((std::uint64_t(crc) * 0x9E3779B97F4A7C15ull) >> 32) & (slots_.size() - 1);
}

// Wraps from the last slot to the first. Different checksums may share a home slot; the later one
// settles in the next free slot.
void NameIndex::Insert(std::uint32_t crc, std::int32_t record) {
  for (std::size_t i = Home(crc);; i = (i + 1) & (slots_.size() - 1)) {
    Slot& slot = slots_[i];
    if (slot.record == 0) {
      slot = Slot{crc, record};
      return;
    }
    if (slot.crc == crc) return;  // the first entry of a checksum wins
  }
}

std::int32_t NameIndex::FindCrc(std::uint32_t crc) const {
  // Without slots the mask in Home would wrap to all ones and the probe would read outside the
  // vector.
  if (slots_.empty()) return -1;
  for (std::size_t i = Home(crc);; i = (i + 1) & (slots_.size() - 1)) {
    const Slot& slot = slots_[i];
    // A free slot proves absence because entries are never removed singly, so no probe chain has
    // gaps.
    if (slot.record == 0) return -1;
    if (slot.crc == crc) return slot.record;
  }
}

// The name itself is not compared: two names with the same checksum both yield the record of the
// first.
std::int32_t NameIndex::FindBbsUser(std::string_view name) const {
  return FindCrc(BbsNameCrc(name));
}

}  // namespace converter
