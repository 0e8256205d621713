/*
 * Composes the sign-off picture in an off-screen buffer and then opens it on the terminal.
 * FillExitPicture draws through a Picture in layers, first frame and blanks, then letters, then
 * texts, each layer overwriting the one below. ExitScreen uses the shared kit::OffScreen for this,
 * adds the build text in row 14 and only then shows the result.
 */
#include "manager/exit_screen.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "kit/colors.h"
#include "kit/glyphs.h"
#include "kit/keys.h"
#include "manager/manager_state.h"
#include "platform/console.h"

namespace manager {
namespace {

using namespace kit::color;
using namespace kit::glyph;

constexpr std::uint8_t kFrameAttr = Attribute(kLightCyan, kBlue);
constexpr std::uint8_t kPanelAttr = Attribute(kWhite, kBlue);
constexpr std::uint8_t kLetterAttr = Attribute(kYellow, kBlue);
constexpr std::uint8_t kShadowAttr = Attribute(kBlack, kBlue);
constexpr std::uint8_t kRuleAttr = Attribute(kCyan, kBlue);
constexpr std::uint8_t kByeAttr = Attribute(kLightGrey, kBlue);
constexpr std::uint8_t kBelowAttr = Attribute(kLightGrey, kBlack);

constexpr int kLetterTop = 3;
constexpr int kLetterRows = 5;

// Five rows per letter, one cell per pixel; drawn twice as wide on screen.
constexpr std::array<std::array<std::string_view, kLetterRows>, 4> kLetters = {{
    {"#######", "   #   ", "   #   ", "   #   ", "   #   "},
    {"  ###  ", " #   # ", "#######", "#     #", "#     #"},
    {"#     #", "#     #", " #   # ", "  # #  ", "   #   "},
    {" ##### ", "#     #", "#     #", "#     #", " ##### "},
}};
constexpr int kLetterWidth = 14;
constexpr int kLetterGap = 4;
// Four letters of 14 columns and three gaps of 4 take 68 columns; the 12 left over are halved, so
// the first letter starts at column 7 and the last ends at 74.
constexpr int kLettersLeft = (80 - (4 * kLetterWidth + 3 * kLetterGap)) / 2 + 1;

// Draws into a buffer it only borrows, which must outlive it. Columns and rows count from 1, and a
// cell is two bytes, character then attribute. Coordinates are not checked here, so callers keep
// to 80 x 25.
class Picture {
 public:
  explicit Picture(kit::ScreenBuffer& buffer) : buffer_(buffer) {}

  void Cell(int x, int y, std::uint8_t ch, std::uint8_t attr) {
    const int offset = kit::ScreenOffset(x, y);
    buffer_[offset] = ch;
    buffer_[offset + 1] = attr;
  }
  std::uint8_t CharAt(int x, int y) const { return buffer_[kit::ScreenOffset(x, y)]; }

  void Text(int x, int y, std::string_view text, std::uint8_t attr) {
    for (char ch : text) Cell(x++, y, static_cast<std::uint8_t>(ch), attr);
  }
  // The text must not exceed 80 characters. One of 35 leaves 45, halved to 22, and so starts at
  // column 23.
  void Centred(int y, std::string_view text, std::uint8_t attr) {
    Text(static_cast<int>(80 - text.size()) / 2 + 1, y, text, attr);
  }

 private:
  kit::ScreenBuffer& buffer_;
};

void DrawFrame(Picture& p) {
  // Every cell is set, so nothing the buffer held before shows through.
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x)
      p.Cell(x, y, ' ', y <= kExitPictureRows ? kPanelAttr : kBelowAttr);
  for (int x = 2; x < 80; ++x) {
    p.Cell(x, 1, kDoubleHorizontal, kFrameAttr);
    p.Cell(x, kExitPictureRows, kDoubleHorizontal, kFrameAttr);
  }
  for (int y = 2; y < kExitPictureRows; ++y) {
    p.Cell(1, y, kDoubleVertical, kFrameAttr);
    p.Cell(80, y, kDoubleVertical, kFrameAttr);
  }
  p.Cell(1, 1, kDoubleTopLeft, kFrameAttr);
  p.Cell(80, 1, kDoubleTopRight, kFrameAttr);
  p.Cell(1, kExitPictureRows, kDoubleBottomLeft, kFrameAttr);
  p.Cell(80, kExitPictureRows, kDoubleBottomRight, kFrameAttr);
}

bool Pixel(int letter, int row, int column) {
  // Two screen columns share one pixel: columns 0 to 13 map to pixels 0 to 6.
  return kLetters[letter][row][column / 2] == '#';
}

// Each letter casts a black shadow one row down and two columns right.
void DrawLetters(Picture& p) {
  for (int letter = 0; letter < 4; ++letter) {
    const int left = kLettersLeft + letter * (kLetterWidth + kLetterGap);
    // The shadow goes in before the face, which then covers it where they overlap. It reaches 2
    // columns into the gap of 4 and so never touches the next letter.
    for (int row = 0; row < kLetterRows; ++row)
      for (int column = 0; column < kLetterWidth; ++column)
        if (Pixel(letter, row, column))
          p.Cell(left + column + 2, kLetterTop + row + 1, kLightShade, kShadowAttr);
    for (int row = 0; row < kLetterRows; ++row)
      for (int column = 0; column < kLetterWidth; ++column)
        if (Pixel(letter, row, column))
          p.Cell(left + column, kLetterTop + row, kFullBlock, kLetterAttr);
  }
}

void DrawTexts(Picture& p) {
  for (int x = 4; x <= 77; ++x) p.Cell(x, 10, kHorizontal, kRuleAttr);
  p.Centred(11, "BBS Single/Network Users Management", kFrameAttr);
  p.Centred(12, "one list of users, every site of the network", kByeAttr);
  // Row 14 is left to the build text.
  p.Text(45, 15, "The database is closed. ", kPanelAttr);
  // The 24 characters before it, trailing space included, start at column 45, so this continues at
  // 69 and ends at 77, flush with the rule.
  p.Text(69, 15, "Good-bye!", kLetterAttr);
}

}  // namespace

void FillExitPicture(kit::ScreenBuffer& picture) {
  Picture p(picture);
  DrawFrame(p);
  DrawLetters(p);
  DrawTexts(p);
}

void ExitScreen() {
  FillExitPicture(kit::OffScreen);
  platform::TextColor(kLightGreen);
  platform::TextBackground(kBlue);
  kit::PutText(3, 14, kit::UnscrambleText(Build.thirdLine));
  kit::ExplodeBox(kit::kWholeScreen, 2, 5);
  kit::SetCursorShape(8, 9);
  kit::SetWindow(kit::kWholeScreen);
  // The first row below the picture's 16; the window is set to the whole screen first so that this
  // row counts from the top of the terminal.
  platform::GotoXY(1, 17);
  platform::TextColor(kLightGrey);
  platform::TextBackground(kBlack);
}

}  // namespace manager
