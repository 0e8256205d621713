#pragma once
// DOS text attributes as terminal colours. The DOS colour numbers run
// black, blue, green, cyan, red, magenta, brown, grey; the terminal's run
// black, red, green, yellow, blue, magenta, cyan, white.

#include <cstdint>

namespace platform {

enum class ColourDepth {
  kMono,     // no colours: reverse for coloured backgrounds, bold for bright
  kEight,    // 8 colours: bright foregrounds as bold, 8 x 8 pairs
  kSixteen,  // 16 colours or more: 16 x 8 pairs
};

inline constexpr unsigned kLookBold = 1, kLookBlink = 2, kLookReverse = 4;

struct ColourLook {
  int pair = 0;                        // curses colour pair
  int foreground = 7, background = 0;  // curses colour numbers of the pair
  unsigned flags = 0;                  // kLook* bits
  bool operator==(const ColourLook&) const = default;
};

// The curses colour of a DOS colour 0..15 (bright ones are 8 above, which
// only terminals of 16 colours have).
int CursesColour(int dos);

ColourLook LookOf(std::uint8_t attr, ColourDepth depth);

// The number of pairs a depth needs (pairs 1 .. PairsNeeded - 1 are set up).
int PairsNeeded(ColourDepth depth);

// The pairs of the depth, in the order they are set up: pair n has the
// foreground and background of LookOf for some attribute.
struct PairColours {
  int foreground, background;
};
PairColours ColoursOfPair(int pair, ColourDepth depth);

}  // namespace platform
