/*
 * Holds the sets and the last key that the editors share, and builds such sets from a text or a
 * range.
 */
#include <algorithm>

#include "kit/forms.h"

namespace kit {

CharSet InputChars = CharRange(32, 255);
CharSet ExitKeys;
std::uint8_t LastExitKey = 0;

CharSet CharsOf(std::string_view chars) {
  CharSet set;
  for (char c : chars) set.set(static_cast<std::uint8_t>(c));
  return set;
}

CharSet CharRange(int from, int to) {
  CharSet set;
  // Bounds outside 0 to 255 are clipped; from above to gives an empty set.
  for (int c = std::max(from, 0); c <= std::min(to, 255); ++c) set.set(static_cast<std::size_t>(c));
  return set;
}

}  // namespace kit
