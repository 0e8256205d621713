/*
 * Reads and writes text that ends at a zero byte inside a field of fixed width.
 */
#include "formats/record_field.h"

#include <algorithm>

namespace formats {

std::string GetZeroText(std::span<const std::uint8_t> b, std::size_t off, std::size_t field) {
  std::string text;
  // A field filled to its end without a zero byte gives its whole width.
  for (std::size_t i = 0; i < field && b[off + i] != 0; ++i) text.push_back(char(b[off + i]));
  return text;
}

void PutZeroText(std::span<std::uint8_t> b, std::size_t off, std::size_t field,
                 std::string_view text) {
  std::size_t n = std::min(text.size(), field - 1);
  std::fill_n(b.begin() + off, field, 0);
  std::copy_n(text.begin(), n, b.begin() + off);
}

}  // namespace formats
