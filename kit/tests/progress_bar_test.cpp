/*
 * Checks how progress is turned into a number of bar cells, and how the bar is drawn on a scripted
 * console. ProgressCells maps a position and a total to 0 to 50 cells, and ProgressBar paints that
 * many on its row without moving the text cursor.
 */
#include "kit/progress_bar.h"

#include <gtest/gtest.h>

#include "platform/console.h"

namespace kit {
namespace {

// The expected values follow p * 50 / (n - 1), rounded down, so the last position n - 1 fills the
// bar: 999 of 1001 gives 49.95, hence 49. Totals of 0 or 1 and negative positions give 0, and
// positions past the end give 50. With p near 2^61 the plain product would not fit 64 bits.
TEST(ProgressCells, FollowsTheFormulaWithoutOverflowAndStaysInTheBar) {
  struct Case {
    std::int64_t p, n;
    int cells;
  } cases[] = {
      {0, 1001, 0},
      {999, 1001, 49},
      {1000, 1001, 50},
      {1, 3, 25},
      {0, 0, 0},
      {0, 1, 0},
      {5, 1, 0},
      {-1, 10, 0},
      {100, 10, 50},
      {2000000000, 2000000001, 50},
      {1999, 2000, 50},
      {std::int64_t{1} << 62, std::int64_t{1} << 61, 50},
      {(std::int64_t{1} << 61) - 1, std::int64_t{1} << 62, 24},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgressCells(c.p, c.n), c.cells) << c.p << " of " << c.n;
  }
}

std::string BarCells(platform::ScriptedConsole& console, int row) {
  return console.Row(row).substr(kProgressColumn - 1, kProgressWidth);
}

TEST(ProgressBar, GrowsNeverShrinksAndStaysInItsCells) {
  const std::string empty(50, char(176)), full(50, char(219));
  platform::ScriptedConsole console;
  platform::SetTextAttr(0x1E);
  platform::GotoXY(3, 4);
  ProgressBar bar(15);
  bar.DrawEmpty();
  EXPECT_EQ(BarCells(console, 15), empty);
  bar.Draw(ProgressCells(1, 3));
  EXPECT_EQ(BarCells(console, 15), std::string(25, char(219)) + std::string(25, char(176)));
  // A lower count than the one already drawn must leave the 25 filled cells alone.
  bar.Draw(ProgressCells(0, 3));
  EXPECT_EQ(BarCells(console, 15), std::string(25, char(219)) + std::string(25, char(176)));
  // More cells than the bar has must stop at 50 and not run on into the row.
  bar.Draw(70);
  EXPECT_EQ(BarCells(console, 15), full);
  bar.Fill();
  EXPECT_EQ(BarCells(console, 15), full);
  // The bar takes columns 15 to 64; this and the next check cover the cells on both sides.
  EXPECT_EQ(console.Row(15).substr(0, 14), std::string(14, ' '));
  EXPECT_EQ(console.Row(15).substr(64), std::string(16, ' '));
  EXPECT_EQ(console.Attr(kProgressColumn, 15), 0x1E) << "drawn in the current attribute";
  EXPECT_EQ(console.Attr(kProgressColumn + 49, 15), 0x1E);
  EXPECT_EQ(platform::WhereX(), 3) << "the cursor stays where the text goes on";
  EXPECT_EQ(platform::WhereY(), 4);
}

}  // namespace
}  // namespace kit
