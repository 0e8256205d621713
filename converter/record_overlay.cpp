/*
 * Keeps, for each record put, only the stretches of bytes in which it differs from the file, and
 * lays them over the file's bytes again on request. Put compares the two versions, gathers the
 * stretches in scratch_, has Keep copy them into the block pool and stores their place in a hash
 * table; Apply follows the same path back. Both reach the table through Find, which relies on Grow
 * keeping it at most half full.
 */
#include "converter/record_overlay.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

namespace converter {

namespace {

void PutU16(std::vector<std::uint8_t>& out, std::size_t n) {
  out.push_back(std::uint8_t(n));
  out.push_back(std::uint8_t(n >> 8));
}

std::size_t GetU16(const std::uint8_t* at) {
  return std::size_t(at[0]) | std::size_t(at[1]) << 8;
}

bool EightDiffer(const std::uint8_t* a, const std::uint8_t* b) {
  std::uint64_t x = 0, y = 0;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  return x != y;
}

// Fibonacci hashing spreads record numbers that lie close together.
std::size_t Home(std::uint32_t key, std::size_t slots) {
  // The mask works as a remainder only because the number of slots is a power of two: 1024 at
  // first, then doubled by Grow.
  return std::size_t((std::uint64_t(key) * 0x9E3779B97F4A7C15ull) >> 32) & (slots - 1);
}

}  // namespace

RecordOverlay::Slot* RecordOverlay::Find(std::uint32_t key) {
  return const_cast<Slot*>(std::as_const(*this).Find(key));
}

// The slot of `key`, or the empty slot where it would go; null while there
// is no table.
const RecordOverlay::Slot* RecordOverlay::Find(std::uint32_t key) const {
  if (slots_.empty()) return nullptr;
  // The probing ends because at least half of the slots are empty.
  for (std::size_t i = Home(key, slots_.size());; i = (i + 1) & (slots_.size() - 1)) {
    const Slot& slot = slots_[i];
    if (slot.key == key || slot.key == 0) return &slot;
  }
}

void RecordOverlay::Grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(std::max<std::size_t>(1024, 2 * old.size()), Slot{});
  // A key's home depends on the table size, so each used slot is placed anew.
  for (const Slot& slot : old) {
    if (slot.key != 0) *Find(slot.key) = slot;
  }
}

std::uint32_t RecordOverlay::Keep(std::span<const std::uint8_t> stretches) {
  // blockUsed_ starts at kBlockBytes, so the very first call already takes this branch and
  // blocks_.back() below exists.
  if (blockUsed_ + stretches.size() > kBlockBytes) {
    // At most 4095 blocks of 1 MiB are made, so each place fits 32 bits and none equals kNothing.
    if (blocks_.size() >= std::numeric_limits<std::uint32_t>::max() / kBlockBytes) {
      throw std::bad_alloc();
    }
    blocks_.push_back(std::make_unique<std::uint8_t[]>(kBlockBytes));
    blockUsed_ = 0;
  }
  const auto at = std::uint32_t((blocks_.size() - 1) * kBlockBytes + blockUsed_);
  std::memcpy(blocks_.back().get() + blockUsed_, stretches.data(), stretches.size());
  blockUsed_ += stretches.size();
  return at;
}

void RecordOverlay::Put(std::int32_t k, std::span<const std::uint8_t> before,
                        std::span<const std::uint8_t> after) {
  const std::size_t size = std::min(before.size(), after.size());
  if (size > 0xFFFF) throw std::invalid_argument("record too large for the overlay");
  // Eight bytes a step to the first and past the last that differ in each
  // run of differing steps; the stretch holds exactly those.
  scratch_.assign(2, 0);
  for (std::size_t i = 0; i < size;) {
    if (size - i >= 8 && !EightDiffer(&before[i], &after[i])) {
      i += 8;
      continue;
    }
    if (before[i] == after[i]) {
      ++i;
      continue;
    }
    // Example: of 16 bytes, those at 3 and 5 differ. The stretch starts at 3, end goes to 4 and by
    // a step of eight to 12, where the next byte is equal; the trimming brings end back to 6. Kept
    // are offset 3, length 3 and three bytes, the equal one at 4 included.
    std::size_t end = i + 1;
    for (;;) {
      if (size - end >= 8 && EightDiffer(&before[end], &after[end])) {
        end += 8;
      } else if (end < size && before[end] != after[end]) {
        ++end;
      } else {
        break;
      }
    }
    // A step taken whole may end in equal bytes.
    while (before[end - 1] == after[end - 1]) --end;
    PutU16(scratch_, i);
    PutU16(scratch_, end - i);
    scratch_.insert(scratch_.end(), after.begin() + std::ptrdiff_t(i),
                    after.begin() + std::ptrdiff_t(end));
    i = end;
  }
  const std::size_t length = scratch_.size() - 2;
  // Record 0 gets key 1, since key 0 marks an empty slot.
  const auto key = std::uint32_t(k) + 1;
  Slot* slot = Find(key);
  // Only a new key can make the table grow: with 1024 slots, the 513th does. A record put before
  // reuses its slot.
  if (slot == nullptr || (slot->key == 0 && 2 * (used_ + 1) > slots_.size())) {
    // Nothing changed in a record never put needs no slot.
    if (length == 0) return;
    Grow();
    // Grow has replaced the table, so the old pointer no longer holds.
    slot = Find(key);
  }
  if (length == 0) {
    // The record is again as the file has it. Its slot keeps the key, because an empty slot here
    // would cut off keys probed past it.
    if (slot->key != 0) slot->at = kNothing;
    return;
  }
  scratch_[0] = std::uint8_t(length);
  scratch_[1] = std::uint8_t(length >> 8);
  if (slot->key == 0) ++used_;
  *slot = Slot{key, Keep(scratch_)};
}

// `record` must hold the file's bytes on entry, as only the kept stretches are overwritten; a
// record never put stays as it is.
void RecordOverlay::Apply(std::int32_t k, std::span<std::uint8_t> record) const {
  const Slot* slot = Find(std::uint32_t(k) + 1);
  if (slot == nullptr || slot->key == 0 || slot->at == kNothing) return;
  const std::uint8_t* stretches = Kept(slot->at);
  const std::size_t length = GetU16(stretches);
  stretches += 2;
  for (std::size_t at = 0; at + 4 <= length;) {
    const std::size_t offset = GetU16(stretches + at), count = GetU16(stretches + at + 2);
    at += 4;
    // A stretch reaching past the end of `record` is skipped whole, and the next one is still
    // tried.
    if (offset + count <= record.size()) std::memcpy(record.data() + offset, stretches + at, count);
    at += count;
  }
}

}  // namespace converter
