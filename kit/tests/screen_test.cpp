#include "kit/screen.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "kit/colors.h"
#include "platform/console.h"

namespace kit {
namespace {

using platform::ScriptedConsole;

const std::string kYellow = Fg(14);

// SetUp changes only the attribute for later writes. Cells nobody has written keep the console's
// own blank with attribute 7, which is why some tests below expect 7 and not 0x17.
struct ScreenTest : ::testing::Test {
  ScriptedConsole console;
  void SetUp() override { platform::SetTextAttr(0x17); }
  // Fills OffScreen with a marker so untouched cells are visible.
  static void MarkOffScreen(std::uint8_t ch, std::uint8_t attr) {
    // A cell is two bytes, the character first and the attribute after it, so the loop moves by
    // two.
    for (std::size_t i = 0; i < OffScreen.size(); i += 2) {
      OffScreen[i] = ch;
      OffScreen[i + 1] = attr;
    }
  }
  static std::uint8_t OffChar(int x, int y) { return OffScreen[ScreenOffset(x, y)]; }
  static std::uint8_t OffAttr(int x, int y) { return OffScreen[ScreenOffset(x, y) + 1]; }
};

// The offset is ((y - 1) * 80 + (x - 1)) * 2. For (80, 25) that is (24 * 80 + 79) * 2 = 3998, the
// last cell of a 4000-byte screen.
TEST_F(ScreenTest, ScreenOffsetIsRowMajorCellPairs) {
  EXPECT_EQ(ScreenOffset(1, 1), 0);
  EXPECT_EQ(ScreenOffset(2, 1), 2);
  EXPECT_EQ(ScreenOffset(1, 2), 160);
  EXPECT_EQ(ScreenOffset(80, 25), 3998);
}

struct ColorCase {
  const char* name;
  std::string text;
  std::string shown;
  std::vector<std::uint8_t> attrs;  // of the shown cells, start attribute 17h
};

TEST_F(ScreenTest, WriteColorTextAppliesCodesAndRestoresTheAttribute) {
  // A code is byte 3 (foreground) or 4 (background) and two more characters. On 0x17, foreground
  // 14 gives 0x1E and background 4 gives 0x47; 30 is 16 + 14, so it gives foreground 14 with the
  // blink bit, 0x9E. Code -1 returns to the starting colour, -2 does so too but remembers the
  // present one, and -3 brings the remembered one back. A code that is no number is swallowed and
  // changes nothing.
  const std::vector<ColorCase> cases = {
      {"plain", "abc", "abc", {0x17, 0x17, 0x17}},
      {"empty", "", "", {}},
      {"foreground", Fg(14) + "F2" + FgReset() + "x", "F2x", {0x1E, 0x1E, 0x17}},
      {"background", Bg(4) + "a" + Bg(-1) + "b", "ab", {0x47, 0x17}},
      {"blinking above 15", Fg(30) + "a", "a", {0x9E}},
      {"remember and return",
       Fg(12) + "a" + Fg(-2) + "b" + Fg(-3) + "c",
       "abc",
       {0x1C, 0x17, 0x1C}},
      {"-3 without -2 returns to the start", Fg(12) + "a" + Fg(-3) + "b", "ab", {0x1C, 0x17}},
      {"not a number is skipped", Fg(12) + "a\x03xyb", "ab", {0x1C, 0x1C}},
      {"code cut short at the end",
       "a\x03"
       "1",
       "a",
       {0x17}},
  };
  for (const ColorCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing also homes the cursor, so each case starts in column 1. The attribute is not set
    // again here: a case that failed to restore it would upset the next one too.
    platform::ClrScr();
    WriteColorText(c.text);
    // One cell more than the shown text is compared, so a code byte that leaked onto the screen,
    // or text written too far, is caught.
    EXPECT_EQ(console.Row(1).substr(0, c.shown.size() + 1), c.shown + ' ');
    for (std::size_t i = 0; i < c.attrs.size(); ++i) {
      EXPECT_EQ(console.Attr(static_cast<int>(i) + 1, 1), c.attrs[i]) << "cell " << i + 1;
    }
    EXPECT_EQ(platform::TextAttr(), 0x17);
    EXPECT_EQ(platform::WhereX(), static_cast<int>(c.shown.size()) + 1);
  }
}

TEST_F(ScreenTest, WriteColorTextWrapsAndScrollsInTheWindow) {
  platform::Window(10, 5, 14, 6);
  WriteColorText("abcdefghijklm");
  // 5 columns, 2 rows: "abcde" scrolled away, "fghij" moved up, "klm" below.
  EXPECT_EQ(console.Row(5).substr(9, 5), "fghij");
  EXPECT_EQ(console.Row(6).substr(9, 5), "klm  ");
  // The row above the window must stay blank: the line that scrolls out is lost and does not move
  // up into the rest of the screen.
  EXPECT_EQ(console.Row(4).substr(9, 5), "     ");
}

TEST_F(ScreenTest, WriteColorTextAtUsesAbsolutePositionAndKeepsTheWindow) {
  platform::Window(10, 10, 30, 20);
  WriteColorTextAt(70, 2, kYellow + "hi");
  EXPECT_EQ(console.Row(2).substr(69, 2), "hi");
  EXPECT_EQ(console.Attr(70, 2), 0x1E);
  const platform::WindowCorners w = platform::CurrentWindow();
  // CurrentWindow counts corners from 0 while Window takes them from 1, so left 10 reads back as 9
  // and bottom 20 as 19.
  EXPECT_EQ(w.left, 9);
  EXPECT_EQ(w.bottom, 19);
  EXPECT_EQ(platform::WhereX(), 1);
  EXPECT_EQ(platform::WhereY(), 1);
  EXPECT_EQ(platform::TextAttr(), 0x17);
}

// The screens' plain writes are window-relative, unlike WriteColorTextAt.
TEST_F(ScreenTest, WriteAtIsRelativeToTheWindowAndWrapsInIt) {
  platform::Window(10, 5, 14, 6);
  // Column 2 of row 1 in this window is screen cell (11, 5). Four letters fit up to column 14,
  // "ef" goes on at the window's left edge in row 6, and the cursor ends behind it at (3, 2).
  WriteAt(2, 1, "abcdef");
  EXPECT_EQ(console.Row(5).substr(9, 5), " abcd");
  EXPECT_EQ(console.Row(6).substr(9, 5), "ef   ");
  EXPECT_EQ(console.Attr(11, 5), 0x17);
  EXPECT_EQ(platform::WhereX(), 3);
  EXPECT_EQ(platform::WhereY(), 2);
}

TEST_F(ScreenTest, ColorTextLengthCountsShownCharactersOnly) {
  // A code takes exactly two characters after its control byte. Here "15" is the colour and the
  // "12: " behind it is text, so the digits that follow a code still count.
  EXPECT_EQ(ColorTextLength("\x03"
                            "15"
                            "12: "),
            4);
  EXPECT_EQ(ColorTextLength(""), 0);
  EXPECT_EQ(ColorTextLength(Bg(4) + "ab" + Fg(3) + "c" + FgReset()), 3);
}

TEST_F(ScreenTest, PutColorTextGoesToOffScreenOnly) {
  MarkOffScreen('.', 0);
  // "ab" fills columns 79 and 80 of row 3, and "cd" runs on into row 4. The colour state survives
  // the wrap: the reset before "c" gives 0x17 in the new row.
  PutColorText(79, 3, kYellow + "ab" + FgReset() + "cd");
  EXPECT_EQ(OffChar(79, 3), 'a');
  EXPECT_EQ(OffAttr(80, 3), 0x1E);
  EXPECT_EQ(OffChar(1, 4), 'c');
  EXPECT_EQ(OffAttr(2, 4), 0x17);
  EXPECT_EQ(console.Char(79, 3), ' ');
  EXPECT_EQ(platform::TextAttr(), 0x17);
}

TEST_F(ScreenTest, PutTextWrapsAtTheRowEnd) {
  MarkOffScreen('.', 0);
  PutText(79, 5, "abcd");
  EXPECT_EQ(OffChar(79, 5), 'a');
  EXPECT_EQ(OffChar(80, 5), 'b');
  EXPECT_EQ(OffChar(1, 6), 'c');
  EXPECT_EQ(OffChar(2, 6), 'd');
  EXPECT_EQ(OffAttr(2, 6), 0x17);
  // Column 81 is not refused. Its offset, (4 * 80 + 80) * 2 = 800, is that of column 1 in row 6,
  // so the text simply starts there.
  PutText(81, 5, "z");
  EXPECT_EQ(OffChar(1, 6), 'z');
}

TEST_F(ScreenTest, PutTextPastTheLastCellIsClipped) {
  MarkOffScreen('.', 0);
  // Only two cells are left at (79, 25). The remaining four letters are dropped and do not wrap
  // round to the top, which the marker at (1, 1) proves; a start beyond the last cell, such as (1,
  // 26) at offset 4000, writes nothing.
  PutText(79, 25, "abcdef");
  EXPECT_EQ(OffChar(79, 25), 'a');
  EXPECT_EQ(OffChar(80, 25), 'b');
  EXPECT_EQ(OffChar(1, 1), '.');
  PutText(1, 26, "x");
  PutText(200, 25, "x");
  EXPECT_EQ(OffChar(1, 1), '.');
}

// The cells of the screen that differ from the marker, as a picture of
// rows; every other cell must be untouched.
TEST_F(ScreenTest, DrawBoxWithMarginAndShadowAsTheMainWindow) {
  // The background is written directly into video memory, so that each cell has a known character
  // and attribute before the box is drawn. One full block is placed at (80, 10), in the path of
  // the shadow.
  for (int y = 1; y <= 25; ++y) {
    for (int x = 1; x <= 80; ++x) {
      platform::VideoMemory()[ScreenOffset(x, y)] = (x == 80 && y == 10) ? 219 : '.';
      platform::VideoMemory()[ScreenOffset(x, y) + 1] = 0x70;
    }
  }
  DrawBox({.left = 3,
           .top = 3,
           .right = 77,
           .bottom = 23,
           .look = {.frame = color::kWhite, .fill = color::kBlue, .margin = true, .shadow = true}});
  // White 15 on blue 1. The margin widens the filled area to columns 2..78 and rows 2..24, and the
  // shadow is that area moved two columns right and one row down.
  const std::uint8_t a = 0x1F;
  // Filled one cell beyond the frame.
  EXPECT_EQ(console.Char(2, 2), ' ');
  EXPECT_EQ(console.Attr(2, 2), a);
  EXPECT_EQ(console.Attr(78, 24), a);
  EXPECT_EQ(console.Char(1, 1), '.');
  EXPECT_EQ(console.Attr(1, 2), 0x70);
  // Frame, all lit because of the margin.
  EXPECT_EQ(console.Char(3, 3), 218);
  EXPECT_EQ(console.Char(77, 3), 191);
  EXPECT_EQ(console.Char(3, 23), 192);
  EXPECT_EQ(console.Char(77, 23), 217);
  EXPECT_EQ(console.Char(40, 3), 196);
  EXPECT_EQ(console.Char(3, 10), 179);
  EXPECT_EQ(console.Attr(77, 23), a);
  // Shadow: columns 79-80 rows 3..25 and row 25 columns 4..80; characters stay.
  EXPECT_EQ(console.Attr(79, 2), 0x70);
  EXPECT_EQ(console.Attr(79, 3), 7);
  EXPECT_EQ(console.Attr(80, 25), 7);
  EXPECT_EQ(console.Char(80, 25), '.');
  // A full block shows nothing but its foreground, so the shadow's usual attribute 7 would leave a
  // bright grey cell. It gets 0 instead.
  EXPECT_EQ(console.Attr(80, 10), 0) << "a full block goes black";
  EXPECT_EQ(console.Attr(3, 25), 0x70);
  EXPECT_EQ(console.Attr(4, 25), 7);
  EXPECT_EQ(console.Attr(40, 25), 7);
  EXPECT_EQ(console.Attr(1, 25), 0x70);
}

TEST_F(ScreenTest, DrawBoxWithoutMarginHasDarkRightAndBottomEdges) {
  DrawBox({.left = 10,
           .top = 5,
           .right = 20,
           .bottom = 8,
           .look = {.frame = color::kYellow, .fill = color::kCyan, .shadow = true}});
  // Without a margin the box looks raised: the top and left edges take the frame colour on the
  // fill (14 on 3 is 0x3E), the right and bottom edges black on the fill. The top right corner is
  // dark, the bottom left one lit.
  const std::uint8_t a = 0x3E, e = 0x30;
  EXPECT_EQ(console.Attr(10, 5), a);
  EXPECT_EQ(console.Attr(15, 5), a);
  EXPECT_EQ(console.Attr(20, 5), e);
  EXPECT_EQ(console.Attr(10, 8), a);
  EXPECT_EQ(console.Attr(15, 8), e);
  EXPECT_EQ(console.Attr(20, 6), e);
  EXPECT_EQ(console.Attr(9, 4), 7) << "no margin: nothing outside the frame is filled";
  EXPECT_EQ(console.Attr(9, 5), 7);
  // Shadow columns 21-22 rows 6..9, row 9 columns 12..20.
  platform::SetTextAttr(0x70);
  EXPECT_EQ(console.Attr(21, 5), 7);
  EXPECT_EQ(console.Attr(22, 9), 7);
  EXPECT_EQ(console.Attr(12, 9), 7);
  EXPECT_EQ(console.Attr(23, 9), 7);
}

TEST_F(ScreenTest, DrawBoxPastTheScreenEdgeIsClipped) {
  DrawBox({.left = 70,
           .top = 20,
           .right = 80,
           .bottom = 25,
           .look = {.frame = color::kWhite, .fill = color::kBlue, .margin = true, .shadow = true}});
  // The margin would reach column 81 and row 26, and the shadow further still. Those parts are
  // dropped, while the frame corner in the last cell and the margin at the top left are drawn as
  // usual.
  EXPECT_EQ(console.Char(80, 25), 217);
  EXPECT_EQ(console.Attr(69, 19), 0x1F);
}

// A title goes where the box is, whatever window the screen has set.
TEST_F(ScreenTest, DrawBoxTitleSitsInTheTopFrameInTheBoxColours) {
  const Box box{.left = 10,
                .top = 5,
                .right = 40,
                .bottom = 9,
                .look = {.frame = color::kLightCyan, .fill = color::kCyan}};
  DrawBox(box);
  // This window and attribute differ from the box's on purpose. The title must still land in the
  // box's top edge at screen row 5, outside the window, and the window must come back unchanged.
  platform::Window(12, 6, 38, 8);
  platform::SetTextAttr(0x4F);
  DrawBoxTitle(box, 20, "Level Select ", color::kLightBlue);
  // Column 20, the position passed in, holds the left tee, and the title follows after one space.
  // The 13 letters of the title, its own trailing space included, fill columns 22..34 in the title
  // colour; the tees and the leading space keep the frame's 0x3B.
  EXPECT_EQ(console.Row(5).substr(18, 18), "\xC4\xB4 Level Select \xC3\xC4");
  EXPECT_EQ(console.Attr(20, 5), 0x3B);
  EXPECT_EQ(console.Attr(21, 5), 0x3B);
  EXPECT_EQ(console.Attr(22, 5), 0x39);
  EXPECT_EQ(console.Attr(34, 5), 0x39);
  EXPECT_EQ(console.Attr(35, 5), 0x3B);
  EXPECT_EQ(platform::TextAttr(), 0x3B) << "the frame's colours stay";
  const platform::WindowCorners w = platform::CurrentWindow();
  EXPECT_EQ(w.left, 11);
  EXPECT_EQ(w.top, 5);
  EXPECT_EQ(w.right, 37);
  EXPECT_EQ(w.bottom, 7);
}

TEST_F(ScreenTest, DrawPanelComposesInOffScreenWithSolidInterior) {
  MarkOffScreen('.', 0x70);
  DrawPanel({.left = 10,
             .top = 5,
             .right = 20,
             .bottom = 8,
             .look = {.frame = color::kWhite, .fill = color::kRed}});
  EXPECT_EQ(console.Char(10, 5), ' ') << "the visible screen is untouched";
  EXPECT_EQ(OffChar(10, 5), 218);
  EXPECT_EQ(OffAttr(10, 5), 0x4F);
  EXPECT_EQ(OffChar(20, 5), 191);
  EXPECT_EQ(OffAttr(20, 5), 0x40);
  EXPECT_EQ(OffAttr(10, 8), 0x4F);
  EXPECT_EQ(OffAttr(20, 8), 0x40);
  EXPECT_EQ(OffAttr(15, 8), 0x40);
  // The interior is made of full blocks with the fill as foreground, red 4 on black, not of spaces
  // on a red background. ColorRowOff skips such blocks, so recolouring a row changes its text and
  // leaves the panel's surface alone.
  EXPECT_EQ(OffChar(15, 6), 219);
  EXPECT_EQ(OffAttr(15, 6), 4);
  // Shadow: columns 21-22 rows 6..9 and row 9 from column 11.
  EXPECT_EQ(OffAttr(21, 5), 0x70);
  EXPECT_EQ(OffAttr(21, 6), 7);
  EXPECT_EQ(OffAttr(22, 9), 7);
  EXPECT_EQ(OffAttr(11, 9), 7);
  EXPECT_EQ(OffAttr(10, 9), 0x70);
}

// The box region as seen at each delay: '#' where OffScreen has been copied.
std::vector<std::string> WatchExplode(ScriptedConsole& console, int x1, int y1, int x2, int y2,
                                      int style) {
  std::vector<std::string> frames;
  // The handler runs inside each delay of ExplodeBox and takes a picture of the region at that
  // moment, rows joined with '/'.
  console.OnDelay([&](int) {
    std::string frame;
    for (int y = y1; y <= y2; ++y) {
      for (int x = x1; x <= x2; ++x) frame += console.Char(x, y) == '#' ? '#' : '.';
      frame += '/';
    }
    frames.push_back(frame);
  });
  ExplodeBox({.left = x1, .top = y1, .right = x2, .bottom = y2}, style, 5);
  // The handler refers to locals of this function, so it has to be removed before they go out of
  // scope; a later delay would otherwise write to a dead vector.
  console.OnDelay(nullptr);
  return frames;
}

TEST_F(ScreenTest, ExplodeBoxByRowsOpensFromTopAndBottom) {
  MarkOffScreen('#', 0x1E);
  const std::vector<std::string> frames = WatchExplode(console, 5, 3, 7, 7, 0);
  // Each delay comes before its copy, so the first picture is empty and the finished box is in
  // none of them. Five rows take three steps: rows 3 and 7, rows 4 and 6, then the middle row 5
  // alone, which is checked separately below.
  const std::vector<std::string> expected = {
      ".../.../.../.../.../",
      "###/.../.../.../###/",
      "###/###/.../###/###/",
  };
  EXPECT_EQ(frames, expected);
  EXPECT_EQ(console.Row(5).substr(4, 3), "###");
  EXPECT_EQ(console.Attr(6, 5), 0x1E);
  EXPECT_EQ(console.Char(8, 5), ' ');
  EXPECT_EQ(console.Delays(), std::vector<int>(3, 5));
}

TEST_F(ScreenTest, ExplodeBoxByColumnsOpensFromLeftAndRight) {
  MarkOffScreen('#', 0x1E);
  const std::vector<std::string> frames = WatchExplode(console, 1, 1, 4, 2, 2);
  // Style 2 works on columns: 1 and 4 after the first delay, 2 and 3 after the second.
  const std::vector<std::string> expected = {"..../..../", "#..#/#..#/"};
  EXPECT_EQ(frames, expected);
  EXPECT_EQ(console.Row(1).substr(0, 5), "#### ");
}

TEST_F(ScreenTest, ExplodeBoxOfTheWholeScreenAndUnknownStyles) {
  MarkOffScreen('#', 0x1E);
  // A style that is not known does nothing at all: no delay and no copy. The default Box covers
  // the whole screen, so style 2 then needs 80 / 2 = 40 steps.
  ExplodeBox(Box{}, 9, 5);
  EXPECT_TRUE(console.Delays().empty());
  EXPECT_EQ(console.Char(1, 1), ' ');
  ExplodeBox(Box{}, 2, 5);
  EXPECT_EQ(console.Delays().size(), 40u);
  EXPECT_EQ(console.Char(80, 25), '#');
}

TEST_F(ScreenTest, ColorRowSparesFullBlocksAndIsWindowRelative) {
  platform::Window(11, 3, 40, 10);
  platform::SetTextAttr(0x0C);
  platform::GotoXY(1, 2);
  // The literal is split because 'd' is a hex digit and would otherwise become part of the \xDB
  // escape.
  platform::Write(
      "ab\xDB"
      "d");
  platform::SetTextAttr(0x4F);
  // Row 2 of the window is screen row 4, and its columns 1..4 are screen columns 11..14. A last
  // argument of 1 sets the whole attribute; 0 takes over only the background, so 0x1A on 0x4F
  // gives 0x1F. The cursor is left at the first column of the range.
  ColorRow(1, 4, 2, 1);
  EXPECT_EQ(console.Attr(11, 4), 0x4F);
  EXPECT_EQ(console.Attr(13, 4), 0x0C) << "219 keeps its attribute";
  EXPECT_EQ(console.Attr(14, 4), 0x4F);
  EXPECT_EQ(platform::WhereX(), 1);
  platform::SetTextAttr(0x1A);
  ColorRow(2, 2, 2, 0);
  EXPECT_EQ(console.Attr(12, 4), 0x1F) << "background changes, foreground stays";
  ColorRow(3, 2, 2, 1);
  EXPECT_EQ(console.Attr(12, 4), 0x1F) << "x1 > x2 does nothing";
  EXPECT_EQ(platform::WhereX(), 2) << "not even move the cursor";
}

TEST_F(ScreenTest, ColorRowOffRecoloursOffScreenWithoutMovingTheCursor) {
  MarkOffScreen(219, 4);
  OffScreen[ScreenOffset(3, 2)] = 'x';
  platform::GotoXY(5, 5);
  platform::SetTextAttr(0x2F);
  // Only the 'x' at (3, 2) takes the new attribute; the full blocks around it keep 4. The row is a
  // screen row here, as OffScreen knows no window.
  ColorRowOff(1, 80, 2, 1);
  EXPECT_EQ(OffAttr(3, 2), 0x2F);
  EXPECT_EQ(OffAttr(4, 2), 4);
  EXPECT_EQ(platform::WhereX(), 5);
}

TEST_F(ScreenTest, FillRowWritesCharactersInTheCurrentAttribute) {
  platform::Window(5, 5, 20, 10);
  platform::SetTextAttr(0x20);
  // Window columns 2..4 are screen columns 6..8. The cursor goes back to the start of the range
  // and does not stay behind the last character written.
  FillRow(2, 4, 1, 176);
  EXPECT_EQ(console.Row(5).substr(4, 5), " \xB0\xB0\xB0 ");
  EXPECT_EQ(console.Attr(6, 5), 0x20);
  EXPECT_EQ(platform::WhereX(), 2);
  FillRow(9, 8, 3, 'x');
  EXPECT_EQ(console.Char(13, 7), ' ') << "x1 > x2 does nothing";
  EXPECT_EQ(platform::WhereX(), 2);
  EXPECT_EQ(platform::WhereY(), 1);
}

TEST_F(ScreenTest, SaveRestoreAndClearOffScreen) {
  platform::Write("hello");
  ScreenBuffer saved;
  SaveScreen(saved);
  platform::ClrScr();
  RestoreScreen(saved);
  EXPECT_EQ(console.Row(1).substr(0, 5), "hello");
  CaptureScreen();
  EXPECT_EQ(OffChar(1, 1), 'h');
  platform::SetTextAttr(0x31);
  ClearOffScreen();
  // Cleared cells hold character 0, not a space, together with the current attribute. Code that
  // looks for empty cells in OffScreen must expect that.
  EXPECT_EQ(OffChar(1, 1), 0);
  EXPECT_EQ(OffAttr(80, 25), 0x31);
}

TEST_F(ScreenTest, SaveAndRestoreWindow) {
  platform::Window(3, 4, 50, 20);
  platform::SetTextAttr(0x4E);
  WindowState state;
  SaveWindow(state);
  // The saved corners count from 0, while Window counts from 1, so RestoreWindow has to add one
  // again. The attribute is saved along with them.
  EXPECT_EQ(state.left, 2);
  EXPECT_EQ(state.top, 3);
  EXPECT_EQ(state.right, 49);
  EXPECT_EQ(state.bottom, 19);
  platform::Window(1, 1, 80, 25);
  platform::SetTextAttr(7);
  RestoreWindow(state);
  EXPECT_EQ(platform::CurrentWindow().left, 2);
  EXPECT_EQ(platform::CurrentWindow().bottom, 19);
  EXPECT_EQ(platform::TextAttr(), 0x4E);
}

// The windows of the screens are worked out from their boxes; these are the
// ones they come to.
TEST(BoxTest, EdgesMoveInwardsAndOutwards) {
  constexpr Box box{.left = 14, .top = 5, .right = 67, .bottom = 17, .look = {.fill = 3}};
  const struct {
    const char* name;
    Box got;
    Box want;
  } cases[] = {
      {"inner", box.Inner(), {.left = 15, .top = 6, .right = 66, .bottom = 16}},
      {"shrunk by two", box.Shrunk(2), {.left = 16, .top = 7, .right = 65, .bottom = 15}},
      {"grown by one", box.Grown(1), {.left = 13, .top = 4, .right = 68, .bottom = 18}},
      {"one edge each way",
       box.Shrunk({.left = 2, .top = 2, .right = 1}),
       {.left = 16, .top = 7, .right = 66, .bottom = 17}},
      {"an edge moved out",
       box.Shrunk({.right = -3}),
       {.left = 14, .top = 5, .right = 70, .bottom = 17}},
      {"grown downwards",
       box.Grown({.bottom = 4}),
       {.left = 14, .top = 5, .right = 67, .bottom = 21}},
      {"grown then shrunk", box.Grown(3).Shrunk(3), box},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.got, c.want) << c.name << ": " << c.got.left << "," << c.got.top << "-"
                             << c.got.right << "," << c.got.bottom;
    EXPECT_EQ(c.got.look.fill, 3) << c.name << " keeps the look";
  }
  EXPECT_EQ(kWholeScreen, (Box{.left = 1, .top = 1, .right = 80, .bottom = 25}));
}

TEST_F(ScreenTest, SetWindowTakesTheBoxCornersAndCurrentWindowBoxGivesThemBack) {
  constexpr Box area{.left = 19, .top = 5, .right = 69, .bottom = 18};
  SetWindow(area);
  EXPECT_EQ(platform::CurrentWindow().left, 18);
  EXPECT_EQ(platform::CurrentWindow().bottom, 17);
  EXPECT_EQ(platform::WhereX(), 1) << "the cursor at the window's top left";
  EXPECT_EQ(platform::WhereY(), 1);
  EXPECT_EQ(CurrentWindowBox(), area);
  SetWindow(kWholeScreen);
  EXPECT_EQ(CurrentWindowBox(), kWholeScreen);
}

TEST(CentredColumnTest, RoundsDownAndStaysOnTheScreen) {
  const struct {
    int after, span;
    std::size_t width;
    int column;
  } cases[] = {
      {17, 43, 29, 24},  // "Record was updated"-sized text in the message box
      {17, 43, 30, 23},  // an odd room rounds down
      {17, 43, 44, 16},  // one wider than the box: a column left of it
      {17, 43, 45, 16},
      {17, 43, 46, 15},
      {20, 38, 19, 29},
      {20, 38, 80, 1},  // never left of the
                        // screen
      {0, 80, 60, 10},
      {0, 80, 61, 9},
      {0, 80, 80, 1},
      {0, 80, 81, 1},
      {0, 80, 0, 40},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CentredColumn(c.after, c.span, c.width), c.column)
        << c.after << " + " << c.span << " for " << c.width;
  }
  EXPECT_EQ(ScreenCentredColumn(61), CentredColumn(0, 80, 61));
}

TEST_F(ScreenTest, SetCursorShapeZeroZeroHides) {
  SetCursorShape(0, 0);
  EXPECT_EQ(console.CursorStart(), 0x20);
  SetCursorShape(1, 5);
  EXPECT_EQ(console.CursorStart(), 1);
  EXPECT_EQ(console.CursorEnd(), 5);
}

TEST_F(ScreenTest, ColourCodeBuilders) {
  EXPECT_EQ(Fg(14),
            "\x03"
            "14");
  // The number is padded to two digits because readers of the text take exactly two characters
  // after the control byte. FgReset fits the same width with "-1".
  EXPECT_EQ(Fg(5),
            "\x03"
            "05");
  EXPECT_EQ(Bg(4),
            "\x04"
            "04");
  EXPECT_EQ(FgReset(), "\x03-1");
}

}  // namespace
}  // namespace kit
