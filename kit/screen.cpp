/*
 * Draws boxes, shadows, rows and coloured texts as cells of two bytes, the character first and its
 * attribute second. Some functions write straight to video memory or through the console; others
 * compose in OffScreen, where nothing shows until RestoreScreen or ExplodeBox copies it over.
 * Direct cell writes are clipped to the screen, not to the console window. The window and the
 * current attribute are state shared with the console, so functions that borrow them for a while
 * put them back, except where they are meant to leave new colours.
 */
#include "kit/screen.h"

#include <algorithm>
#include <cstring>

#include "kit/colors.h"
#include "kit/glyphs.h"

namespace kit {
namespace {

using glyph::kFullBlock;

// The attribute DOS starts with, and that shadows fall in.
constexpr std::uint8_t kPlain = color::Attribute(color::kLightGrey, color::kBlack);
// A shadow over a solid fill.
constexpr std::uint8_t kBlackOnBlack = color::Attribute(color::kBlack, color::kBlack);

}  // namespace

ScreenBuffer OffScreen = [] {
  ScreenBuffer b{};
  for (std::size_t i = 0; i < b.size(); i += 2) b[i + 1] = kPlain;
  return b;
}();

namespace {

// The pair last given to SetCursorShape; before that the console's own
// start-up cursor.
std::uint8_t cursorShapeStart = 6, cursorShapeEnd = 7;

bool OnScreen(int x, int y) {
  return x >= 1 && x <= platform::kScreenColumns && y >= 1 && y <= platform::kScreenRows;
}

// Writes outside the 80 x 25 screen are dropped: the buffers end there.
void SetCell(std::uint8_t* screen, int x, int y, std::uint8_t ch, std::uint8_t attr) {
  if (!OnScreen(x, y)) return;
  const int offset = ScreenOffset(x, y);
  screen[offset] = ch;
  screen[offset + 1] = attr;
}

// Darkens a cell but keeps its character. A full block shows only its foreground, so light grey on
// black would turn it into a bright grey square; it gets black on black instead.
void Shade(std::uint8_t* screen, int x, int y) {
  if (!OnScreen(x, y)) return;
  const int offset = ScreenOffset(x, y);
  screen[offset + 1] = screen[offset] == kFullBlock ? kBlackOnBlack : kPlain;
}

// The lit attribute takes the top and left edges with both left corners, the dark one the bottom
// and right edges with both right corners. The loops leave the corners out, so each is drawn once.
void DrawFrame(std::uint8_t* screen, const Box& box, std::uint8_t lit, std::uint8_t dark) {
  const int x1 = box.left, y1 = box.top, x2 = box.right, y2 = box.bottom;
  for (int x = x1 + 1; x < x2; ++x) {
    SetCell(screen, x, y1, glyph::kHorizontal, lit);
    SetCell(screen, x, y2, glyph::kHorizontal, dark);
  }
  for (int y = y1 + 1; y < y2; ++y) {
    SetCell(screen, x1, y, glyph::kVertical, lit);
    SetCell(screen, x2, y, glyph::kVertical, dark);
  }
  SetCell(screen, x1, y1, glyph::kTopLeft, lit);
  SetCell(screen, x2, y1, glyph::kTopRight, dark);
  SetCell(screen, x1, y2, glyph::kBottomLeft, lit);
  SetCell(screen, x2, y2, glyph::kBottomRight, dark);
}

// Columns rightX, rightX+1 for rows top..bottom, and row bottom for
// columns fromX..toX.
void DrawShadow(std::uint8_t* screen, int rightX, int top, int bottom, int fromX, int toX) {
  for (int y = top; y <= bottom; ++y) {
    Shade(screen, rightX, y);
    Shade(screen, rightX + 1, y);
  }
  for (int x = fromX; x <= toX; ++x) Shade(screen, x, bottom);
}

// The window corners are 0-based and x and y are 1-based, so their sum is already an absolute
// 1-based position: x = 1 in a window whose left is 10 is column 11.
void RecolorRow(std::uint8_t* screen, int x1, int x2, int y, int whole) {
  const platform::WindowCorners w = platform::CurrentWindow();
  const std::uint8_t attr = platform::TextAttr();
  for (int x = x1; x <= x2; ++x) {
    const int ax = w.left + x, ay = w.top + y;
    if (!OnScreen(ax, ay)) continue;
    const int offset = ScreenOffset(ax, ay);
    if (screen[offset] == kFullBlock) continue;
    std::uint8_t& cellAttr = screen[offset + 1];
    // With `whole` 0, attribute 0x1F over a cell of 0x07 gives 0x17: the new background, the old
    // foreground.
    cellAttr = whole ? attr : static_cast<std::uint8_t>((attr & 0xF0) | (cellAttr & 0x0F));
  }
}

void CopyCell(int x, int y) {
  if (!OnScreen(x, y)) return;
  const int offset = ScreenOffset(x, y);
  platform::VideoMemory()[offset] = OffScreen[offset];
  platform::VideoMemory()[offset + 1] = OffScreen[offset + 1];
}

}  // namespace

// A row is 80 cells of two bytes, hence 160: (1, 1) is 0 and (80, 25) is 3998. No range is checked
// here, so callers must rule out cells off the screen before they use the offset.
int ScreenOffset(int x, int y) {
  return (y - 1) * 160 + (x - 1) * 2;
}

void SaveScreen(ScreenBuffer& buffer) {
  std::memcpy(buffer.data(), platform::VideoMemory(), buffer.size());
}

void RestoreScreen(const ScreenBuffer& buffer) {
  std::memcpy(platform::VideoMemory(), buffer.data(), buffer.size());
}

void CaptureScreen() {
  SaveScreen(OffScreen);
}

void ClearOffScreen() {
  for (std::size_t i = 0; i < OffScreen.size(); i += 2) {
    OffScreen[i] = 0;
    OffScreen[i + 1] = platform::TextAttr();
  }
}

void SetCursorShape(int start, int end) {
  // The pair is kept as asked for, so GetCursorShape reports 0, 0 for a hidden cursor and not the
  // 0x20 sent to the console; handing that pair back hides it again.
  cursorShapeStart = static_cast<std::uint8_t>(start);
  cursorShapeEnd = static_cast<std::uint8_t>(end);
  // 0-0 would be a valid one-line cursor to the video BIOS; the programs mean "hide".
  if (start == 0 && end == 0) {
    platform::SetCursorType(0x20, 0);
  } else {
    platform::SetCursorType(start, end);
  }
}

void GetCursorShape(int& start, int& end) {
  start = cursorShapeStart;
  end = cursorShapeEnd;
}

void DrawBox(const Box& box) {
  ScreenBuffer copy;
  SaveScreen(copy);
  // The background sits in the high four bits: fill 1 with frame 15 gives 0x1F, and the dark edge
  // below is 0x10.
  const auto main = static_cast<std::uint8_t>(box.look.fill * 16 + box.look.frame);
  const auto edge =
      (!box.look.margin && box.look.shadow) ? static_cast<std::uint8_t>(box.look.fill * 16) : main;
  const int grow = box.look.margin ? 1 : 0;
  for (int y = box.top - grow; y <= box.bottom + grow; ++y) {
    for (int x = box.left - grow; x <= box.right + grow; ++x) SetCell(copy.data(), x, y, ' ', main);
  }
  DrawFrame(copy.data(), box, main, edge);
  if (box.look.shadow) {
    // The shadow starts one row below and two columns in from the outer edge of the filling, which
    // a margin moves out by one. For corners (10, 5) and (30, 10) it takes columns 31 and 32 of
    // rows 6 to 11 without a margin, and columns 32 and 33 of rows 5 to 12 with one.
    if (!box.look.margin) {
      DrawShadow(copy.data(), box.right + 1, box.top + 1, box.bottom + 1, box.left + 2, box.right);
    } else {
      DrawShadow(copy.data(), box.right + 2, box.top, box.bottom + 2, box.left + 1, box.right + 2);
    }
  }
  RestoreScreen(copy);
}

void DrawBoxTitle(const Box& box, int x, std::string_view title, int titleColor) {
  const Box back = CurrentWindowBox();
  // Console writes are relative to the window, so it must be the whole screen for x and box.top to
  // count as absolute.
  SetWindow(kWholeScreen);
  SetColors(box.look.frame, box.look.fill);
  WriteAt(x, box.top, glyph::Text({glyph::kVerticalLeft, ' '}));
  platform::TextColor(titleColor);
  platform::Write(title);
  platform::TextColor(box.look.frame);
  platform::Write(glyph::Text({glyph::kVerticalRight}));
  SetWindow(back);
}

// Only OffScreen changes; the panel appears once its cells are copied. The shadow lies outside the
// corners, so ExplodeBox with the same box leaves it behind, and a box grown by 2 on the right and
// 1 at the bottom takes it along.
void DrawPanel(const Box& box) {
  const auto main = static_cast<std::uint8_t>(box.look.fill * 16 + box.look.frame);
  const auto edge = static_cast<std::uint8_t>(box.look.fill * 16);
  DrawFrame(OffScreen.data(), box, main, edge);
  DrawShadow(OffScreen.data(), box.right + 1, box.top + 1, box.bottom + 1, box.left + 1, box.right);
  for (int y = box.top + 1; y < box.bottom; ++y) {
    for (int x = box.left + 1; x < box.right; ++x) {
      // A full block shows its foreground, so the filling colour goes there and not into the
      // background. ColorRowOff then passes these cells over.
      SetCell(OffScreen.data(), x, y, kFullBlock, static_cast<std::uint8_t>(box.look.fill));
    }
  }
}

void ExplodeBox(const Box& box, int style, int delay) {
  const int x1 = box.left, y1 = box.top, x2 = box.right, y2 = box.bottom;
  if (style == 0 || style == 1) {
    // Each step copies a row and its mirror image: rows 5 to 10 go as 5 and 10, 6 and 9, 7 and 8.
    // With an odd number of rows the middle one is its own mirror and is copied twice, which
    // changes nothing.
    const int mid = (y1 + y2) / 2;
    for (int r = y1; r <= mid; ++r) {
      platform::Delay(delay);
      for (int x = x1; x <= x2; ++x) CopyCell(x, r);
      for (int x = x1; x <= x2; ++x) CopyCell(x, y1 + y2 - r);
    }
  } else if (style == 2 || style == 3) {
    const int mid = (x1 + x2) / 2;
    for (int c = x1; c <= mid; ++c) {
      platform::Delay(delay);
      for (int y = y1; y <= y2; ++y) CopyCell(c, y);
      for (int y = y1; y <= y2; ++y) CopyCell(x1 + x2 - c, y);
    }
  }
}

void FillRow(int x1, int x2, int y, std::uint8_t ch) {
  if (x1 > x2) return;
  // Moves the cursor to the start of the row. The cells are then written directly, so it stays
  // there and, unlike with console output, a full bottom row cannot scroll the window.
  platform::GotoXY(x1, y);
  const platform::WindowCorners w = platform::CurrentWindow();
  for (int x = x1; x <= x2; ++x) {
    SetCell(platform::VideoMemory(), w.left + x, w.top + y, ch, platform::TextAttr());
  }
}

void ColorRow(int x1, int x2, int y, int whole) {
  if (x1 > x2) return;
  platform::GotoXY(x1, y);
  RecolorRow(platform::VideoMemory(), x1, x2, y, whole);
}

void ColorRowOff(int x1, int x2, int y, int whole) {
  RecolorRow(OffScreen.data(), x1, x2, y, whole);
}

void WriteAt(int x, int y, std::string_view text) {
  platform::GotoXY(x, y);
  platform::Write(text);
}

void PutText(int x, int y, std::string_view text) {
  // PutColorText passes columns that run on past 80, and SetCell would drop them. Column 85
  // becomes column 5 of the next row; whatever lands below row 25 is dropped.
  if (x > platform::kScreenColumns) {
    y += (x - 1) / platform::kScreenColumns;
    x = (x - 1) % platform::kScreenColumns + 1;
  }
  for (char c : text) {
    SetCell(OffScreen.data(), x, y, static_cast<std::uint8_t>(c), platform::TextAttr());
    if (++x > platform::kScreenColumns) {
      ++y;
      x = 1;
    }
  }
}

void SetWindow(const Box& area) {
  platform::Window(area.left, area.top, area.right, area.bottom);
}

Box CurrentWindowBox() {
  const platform::WindowCorners w = platform::CurrentWindow();
  // The console reports 0-based corners but takes 1-based ones, so the 1 added here lets SetWindow
  // accept this box unchanged.
  return {.left = w.left + 1, .top = w.top + 1, .right = w.right + 1, .bottom = w.bottom + 1};
}

void SetColors(int foreground, int background) {
  platform::TextColor(foreground);
  platform::TextBackground(background);
}

// Keeps the corners 0-based, as the console reports them, and RestoreWindow adds the 1 back. The
// cursor position is not part of the state.
void SaveWindow(WindowState& state) {
  const platform::WindowCorners w = platform::CurrentWindow();
  state.left = w.left;
  state.top = w.top;
  state.right = w.right;
  state.bottom = w.bottom;
  state.attribute = platform::TextAttr();
}

void RestoreWindow(const WindowState& state) {
  platform::Window(state.left + 1, state.top + 1, state.right + 1, state.bottom + 1);
  platform::SetTextAttr(static_cast<std::uint8_t>(state.attribute & 0xFF));
}

}  // namespace kit

namespace kit {
namespace {

// WalkColorText takes these two bytes as codes wherever they stand, so a colour text cannot show
// them as characters.
constexpr char kForegroundCode = 3, kBackgroundCode = 4;

bool IsCodeByte(char c) {
  return c == kForegroundCode || c == kBackgroundCode;
}

// The two characters after a code byte as a signed decimal number; false
// when they are not one, and the code then does nothing.
bool CodeNumber(std::string_view digits, int& n) {
  if (digits.size() < 2) return false;
  const char a = digits[0], b = digits[1];
  const bool bDigit = b >= '0' && b <= '9';
  if (a >= '0' && a <= '9' && bDigit) {
    n = (a - '0') * 10 + (b - '0');
    return true;
  }
  // A sign leaves room for one digit: "-2" is -2 and "+3" is 3, while " 5" is refused.
  if ((a == '-' || a == '+') && bDigit) {
    n = a == '-' ? -(b - '0') : b - '0';
    return true;
  }
  return false;
}

// Walks a ColorText, applying its codes to the current attribute and handing
// each shown byte to `show`; the attribute of the beginning is put back.
template <typename Show>
void WalkColorText(std::string_view text, Show show) {
  const std::uint8_t start = platform::TextAttr();
  std::uint8_t remembered = start;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!IsCodeByte(c)) {
      show(c);
      continue;
    }
    int n = 0;
    // i is below text.size(), so substr starts at the end at the latest and cannot throw; a code
    // cut off by the end of the text simply fails.
    const bool valid = CodeNumber(text.substr(i + 1), n);
    // Both characters are skipped even when they are no number, so a bad code shows nothing.
    // ColorTextLength skips the same way and must stay in step.
    i += 2;
    if (!valid) continue;
    if (c == kForegroundCode) {
      if (n >= 0) {
        platform::TextColor(n);
      } else if (n == -1) {
        platform::SetTextAttr(start);
      } else if (n == -2) {
        // -2 stores the attribute in use and returns to the starting one; -3 brings the stored one
        // back. A -3 with no -2 before it gives the starting attribute.
        remembered = platform::TextAttr();
        platform::SetTextAttr(start);
      } else if (n == -3) {
        platform::SetTextAttr(remembered);
      }
    } else {
      if (n >= 0) {
        platform::TextBackground(n);
      } else if (n == -1) {
        // Puts back the foreground as well, since the whole starting attribute is set.
        platform::SetTextAttr(start);
      }
    }
  }
  platform::SetTextAttr(start);
}

// The result is 3 bytes whatever the colour, because WalkColorText skips exactly two after the
// code byte. 4 gives "04" and -1 gives "-1"; larger values lose their upper digits, so 114 gives
// "14".
std::string Code(char which, int colour) {
  std::string code(1, which);
  if (colour < 0) {
    code += '-';
    code += static_cast<char>('0' + (-colour % 10));
  } else {
    code += static_cast<char>('0' + colour / 10 % 10);
    code += static_cast<char>('0' + colour % 10);
  }
  return code;
}

}  // namespace

void WriteColorText(std::string_view text) {
  WalkColorText(text, [](char c) { platform::Write(std::string_view(&c, 1)); });
}

void WriteColorTextAt(int x, int y, std::string_view text) {
  const Box back = CurrentWindowBox();
  SetWindow(kWholeScreen);
  platform::GotoXY(x, y);
  WriteColorText(text);
  // SetWindow leaves the cursor at the top left of the restored window, not behind the text.
  SetWindow(back);
}

void PutColorText(int x, int y, std::string_view text) {
  // x advances only for shown bytes, so codes take up no columns. y stays fixed, because PutText
  // works out the row from x each time.
  WalkColorText(text, [&x, y](char c) { PutText(x++, y, std::string_view(&c, 1)); });
}

std::uint8_t ColorTextLength(std::string_view text) {
  int count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsCodeByte(text[i])) {
      i += 2;
    } else {
      ++count;
    }
  }
  // The count is kept modulo 256: 300 shown bytes give 44.
  return static_cast<std::uint8_t>(count);
}

std::string Fg(int colour) {
  return Code(kForegroundCode, colour);
}
std::string Bg(int colour) {
  return Code(kBackgroundCode, colour);
}
// WalkColorText answers this code with the whole starting attribute, so it ends a Bg colour too.
std::string FgReset() {
  return Code(kForegroundCode, -1);
}

}  // namespace kit
