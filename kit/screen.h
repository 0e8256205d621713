#pragma once
// Screen cells, boxes, windows and colour texts. Pictures are composed in
// OffScreen (or a private copy) and shown in one 4000-byte copy.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kit/colors.h"
#include "platform/console.h"

namespace kit {

using ScreenBuffer = std::array<std::uint8_t, platform::kScreenBytes>;

// The kit's one composing page, alive for the whole run.
extern ScreenBuffer OffScreen;

struct WindowState {
  std::uint8_t left = 0, top = 0, right = 79, bottom = 24;  // 0-based
  std::uint16_t attribute = color::Attribute(color::kLightGrey, color::kBlack);
};

// Coordinates are absolute and 1-based (column 1..80, row 1..25) unless a
// function says they are relative to the console window.

// The byte offset of cell (x, y) in a ScreenBuffer or the video memory.
int ScreenOffset(int x, int y);
// The visible screen into `buffer`, and back onto it in one copy.
void SaveScreen(ScreenBuffer& buffer);
void RestoreScreen(const ScreenBuffer& buffer);
// The visible screen into OffScreen, to compose on.
void CaptureScreen();
// OffScreen blank: every character 0, every attribute the current one, so the
// caller sets the colour it wants first.
void ClearOffScreen();
// The cursor's scan lines; (0, 0) hides it, (8, 9) is the usual underline and
// (1, 5) the block the field editor shows.
void SetCursorShape(int start, int end);
// The pair last given to SetCursorShape.
void GetCursorShape(int& start, int& end);
// How DrawBox draws a box; the boxes of one kind share one look.
struct BoxLook {
  int frame = color::kWhite;  // the frame's colour, 0..15
  int fill = color::kBlack;   // the filling's, 0..7
  // The filling reaches one cell beyond the frame on every side.
  bool margin = false;
  // The two columns right of the box and the row below it turn light grey on
  // black (full blocks black on black), their characters kept; with no
  // margin the right and bottom edges of the frame are drawn dark, black on
  // the filling.
  bool shadow = false;
};

// How far each edge of a box moves towards its middle; a negative amount
// moves it out.
struct Edges {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// A box on the screen: the corners its frame lies on, absolute and 1-based,
// and its look. Screens give them by name:
//   kit::Box{.left = 14, .top = 5, .right = 67, .bottom = 17, .look = kUserScreenLook}
// Boxes also serve as console windows, whose look nothing reads: a screen's
// window is worked out from the box it writes into, so the two never part.
struct Box {
  int left = 1, top = 1, right = platform::kScreenColumns, bottom = platform::kScreenRows;
  BoxLook look{};

  constexpr Box Shrunk(Edges by) const {
    return {.left = left + by.left,
            .top = top + by.top,
            .right = right - by.right,
            .bottom = bottom - by.bottom,
            .look = look};
  }
  constexpr Box Shrunk(int cells) const { return Shrunk({cells, cells, cells, cells}); }
  constexpr Box Grown(Edges by) const {
    return Shrunk({.left = -by.left, .top = -by.top, .right = -by.right, .bottom = -by.bottom});
  }
  constexpr Box Grown(int cells) const { return Shrunk(-cells); }
  // The cells inside the frame.
  constexpr Box Inner() const { return Shrunk(1); }
  // The same corners, whatever the looks.
  constexpr bool operator==(const Box& other) const {
    return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
  }
};

// The whole 80 x 25 screen, as a window.
inline constexpr Box kWholeScreen{};

// The first column of a text `width` cells wide, centred in the `span`
// columns that follow column `after`; the division rounds down, as the DOS
// screens rounded, and a text too wide still starts on the screen.
constexpr int CentredColumn(int after, int span, std::size_t width) {
  const int room = span - static_cast<int>(width);
  const int column = after + (room >= 0 ? room / 2 : (room - 1) / 2);
  return column < 1 ? 1 : column;
}
// The same across the screen's 80 columns.
constexpr int ScreenCentredColumn(std::size_t width) {
  return CentredColumn(0, platform::kScreenColumns, width);
}

// The console window set to the box's corners, the cursor at its top left.
void SetWindow(const Box& area);
// The console window now set, as a box.
Box CurrentWindowBox();

// The box framed and filled with spaces, composed on a private copy of the
// screen and shown at once; the window and the cursor are left alone.
void DrawBox(const Box& box);
// "┤ title ├" set into the box's top frame from column x: the title in its
// own colour, the rest in the frame's on the filling, which stay the current
// colours. Absolute like the box, whatever the window; the window is kept and
// the cursor left at its top left.
void DrawBoxTitle(const Box& box, int x, std::string_view title, int titleColor);
// The box as full blocks of its filling in OffScreen, its frame lit in the
// frame colour on top and left and dark on bottom and right, always with a
// shadow and never a margin; for the passing messages.
void DrawPanel(const Box& box);
// Copies the box's cells, frame included, from OffScreen to the screen from
// its edges inwards, waiting `delay` ms per step: style 0 or 1 by rows from
// top and bottom, 2 or 3 by columns from left and right; other styles do
// nothing. Only the corners of the box are looked at.
void ExplodeBox(const Box& box, int style, int delay);
// Window-relative: cells x1..x2 of row y get `ch` in the current attribute.
void FillRow(int x1, int x2, int y, std::uint8_t ch);
// Window-relative: cells x1..x2 of row y are recoloured with the current
// attribute. `whole` not 0 takes the whole attribute (as a menu's bar does);
// 0 takes only its background and blink bit and keeps each cell's foreground.
// Cells holding a full block keep their attribute, so solid fills stay.
void ColorRow(int x1, int x2, int y, int whole);
// The same in OffScreen.
void ColorRowOff(int x1, int x2, int y, int whole);
// Window-relative: `text` through the console from (x, y), in the current
// attribute, wrapping and scrolling as console writes do.
void WriteAt(int x, int y, std::string_view text);
// Into OffScreen from (x, y) in the current attribute, running on into the
// next row past column 80.
void PutText(int x, int y, std::string_view text);
// The current attribute from two colours of kit/colors.h, as TextColor and
// TextBackground set them.
void SetColors(int foreground, int background);
// The console window and the current attribute, and both back.
void SaveWindow(WindowState& state);
void RestoreWindow(const WindowState& state);
void WriteColorText(std::string_view text);
void WriteColorTextAt(int x, int y, std::string_view text);
void PutColorText(int x, int y, std::string_view text);
std::uint8_t ColorTextLength(std::string_view text);

// Builds colour codes for texts: Fg(14) is byte 3 "14", Bg(4) byte 4 "04",
// FgReset() byte 3 "-1".
std::string Fg(int colour);
std::string Bg(int colour);
std::string FgReset();

}  // namespace kit
