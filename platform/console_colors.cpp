#include "platform/console_colors.h"

namespace platform {
namespace {

constexpr int kDosToCurses[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

int CursesColour(int dos) {
  return kDosToCurses[dos & 7] + (dos & 8);
}

// With 16 colours every attribute has a pair of its own, so light grey on
// black stays so on a terminal whose own background is white. The 8-colour
// terminals (the Linux console) have only 64 pairs; there light grey on
// black falls on pair 0, the terminal's own colours, which curses does not
// let a program change.
ColourLook LookOf(std::uint8_t attr, ColourDepth depth) {
  const int fg = attr & 0x0F, bg = (attr >> 4) & 7;
  ColourLook look;
  if (attr & 0x80) look.flags |= kLookBlink;
  switch (depth) {
    case ColourDepth::kSixteen:
      look.pair = 1 + bg * 16 + fg;
      look.foreground = CursesColour(fg);
      look.background = CursesColour(bg);
      break;
    case ColourDepth::kEight:
      look.pair = bg * 8 + ((fg & 7) ^ 7);
      look.foreground = CursesColour(fg & 7);
      look.background = CursesColour(bg);
      if (fg & 8) look.flags |= kLookBold;
      break;
    case ColourDepth::kMono:
      if (bg != 0) look.flags |= kLookReverse;
      if (fg & 8) look.flags |= kLookBold;
      break;
  }
  return look;
}

int PairsNeeded(ColourDepth depth) {
  switch (depth) {
    case ColourDepth::kSixteen:
      return 129;
    case ColourDepth::kEight:
      return 64;
    case ColourDepth::kMono:
      return 0;
  }
  return 0;
}

PairColours ColoursOfPair(int pair, ColourDepth depth) {
  if (depth == ColourDepth::kSixteen) {
    return {CursesColour((pair - 1) % 16), CursesColour((pair - 1) / 16)};
  }
  return {CursesColour((pair % 8) ^ 7), CursesColour(pair / 8)};
}

}  // namespace platform
