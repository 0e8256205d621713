/*
 * Keeps, per record number, only the stretches where a rewritten record differs from the file, and
 * lays them over the file's bytes again. Put compares and packs, Apply unpacks; both rely on the
 * same layout, with the low byte of each number first.
 */
#include "converter/record_overlay.h"

#include <algorithm>
#include <cstring>

namespace converter {

namespace {

void PutU16(std::vector<std::uint8_t>& out, std::size_t n) {
  out.push_back(std::uint8_t(n));
  out.push_back(std::uint8_t(n >> 8));
}

std::size_t GetU16(const std::uint8_t* at) {
  return std::size_t(at[0]) | std::size_t(at[1]) << 8;
}

}  // namespace

void RecordOverlay::Put(std::int32_t k, std::span<const std::uint8_t> before,
                        std::span<const std::uint8_t> after) {
  std::vector<std::uint8_t> stretches;
  const std::size_t size = std::min(before.size(), after.size());
  for (std::size_t i = 0; i < size;) {
    if (before[i] == after[i]) {
      ++i;
      continue;
    }
    // Before 1 2 3 4 and after 1 9 8 4 give one stretch: offset 1, length 2 and the bytes 9 8.
    std::size_t end = i + 1;
    while (end < size && before[end] != after[end]) ++end;
    PutU16(stretches, i);
    PutU16(stretches, end - i);
    stretches.insert(stretches.end(), after.begin() + std::ptrdiff_t(i),
                     after.begin() + std::ptrdiff_t(end));
    i = end;
  }
  // No stretch means the record is back to the file's bytes, so an earlier change must go, or
  // Apply would bring it back.
  if (stretches.empty()) {
    changes_.erase(k);
  } else {
    changes_[k] = std::move(stretches);
  }
}

void RecordOverlay::Apply(std::int32_t k, std::span<std::uint8_t> record) const {
  auto found = changes_.find(k);
  if (found == changes_.end()) return;
  const std::vector<std::uint8_t>& stretches = found->second;
  for (std::size_t at = 0; at + 4 <= stretches.size();) {
    const std::size_t offset = GetU16(&stretches[at]), length = GetU16(&stretches[at + 2]);
    at += 4;
    if (offset + length <= record.size())
      std::memcpy(record.data() + offset, &stretches[at], length);
    at += length;
  }
}

}  // namespace converter
