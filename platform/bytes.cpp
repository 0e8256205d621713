/*
 * Bounds a text by its stored length, by the field and by the record alike; both readers share one
 * size calculation, so they agree on how much text a field holds.
 */
#include "platform/bytes.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {
std::size_t LengthTextSize(std::span<const std::uint8_t> b, std::size_t off, std::size_t max) {
  if (off >= b.size()) return 0;
  // The check above keeps the last term from wrapping below zero. Length byte 12, max 8 and 5
  // bytes left after it give 5.
  return std::min({std::size_t{b[off]}, max, b.size() - off - 1});
}
}  // namespace

std::string GetLengthText(std::span<const std::uint8_t> b, std::size_t off, std::size_t max) {
  const std::size_t length = LengthTextSize(b, off, max);
  if (length == 0) return {};
  auto first = b.begin() + static_cast<std::ptrdiff_t>(off + 1);
  return std::string(first, first + static_cast<std::ptrdiff_t>(length));
}

std::size_t GetLengthTextInto(std::span<const std::uint8_t> b, std::size_t off, std::size_t max,
                              char* out) {
  const std::size_t length = LengthTextSize(b, off, max);
  if (length > 0) std::memcpy(out, b.data() + off + 1, length);
  return length;
}

void PutLengthText(std::span<std::uint8_t> b, std::size_t off, std::size_t max,
                   std::string_view text) {
  if (off >= b.size()) return;
  // The 255 keeps the count within its one byte even where max is larger.
  std::size_t length = std::min({text.size(), max, std::size_t{255}, b.size() - off - 1});
  b[off] = static_cast<std::uint8_t>(length);
  if (length > 0) std::memcpy(b.data() + off + 1, text.data(), length);
}

}  // namespace platform
