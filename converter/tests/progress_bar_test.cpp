/*
 * Checks the progress arithmetic by itself, then the bar as drawn on a scripted console whose rows
 * are read back as text. The bar is never handed the console, so the scripted one has to be in
 * place before the bar draws.
 */
#include "converter/progress_bar.h"

#include <gtest/gtest.h>

#include "platform/console.h"

namespace converter {
namespace {

TEST(ProgressCells, FollowsTheFormulaWithoutOverflowAndStaysInTheBar) {
  // The expected cells fit 50 * p / (n - 1), truncated and held between 0 and 50: 999 of 1001
  // gives 49950 / 1000 = 49, and 1 of 3 gives 50 / 2 = 25.
  struct Case {
    std::int64_t p, n;
    int cells;
  } cases[] = {
      {0, 1001, 0},     {999, 1001, 49},
      {1000, 1001, 50}, {1, 3, 25},
      {0, 0, 0},        {0, 1, 0},
      {5, 1, 0},        {-1, 10, 0},
      {100, 10, 50},    {2000000000, 2000000001, 50},
      {1999, 2000, 50},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgressCells(c.p, c.n), c.cells) << c.p << " of " << c.n;
  }
}

// Columns count from 1 and string positions from 0, hence the - 1.
std::string BarCells(platform::ScriptedConsole& console, int row) {
  return console.Row(row).substr(kProgressColumn - 1, kProgressWidth);
}

TEST(ProgressBar, GrowsNeverShrinksAndSmallTotalsEndFull) {
  const std::string empty(50, char(176)), full(50, char(219));
  for (std::int64_t total : {0, 1}) {
    platform::ScriptedConsole console;
    ProgressBar bar(13, total);
    bar.DrawEmpty();
    EXPECT_EQ(BarCells(console, 13), empty);
    if (total == 1) bar.Show(0);
    EXPECT_EQ(BarCells(console, 13), empty);
    bar.Finish();
    EXPECT_EQ(BarCells(console, 13), full) << total;
  }
  platform::ScriptedConsole console;
  ProgressBar bar(15, 3);
  bar.DrawEmpty();
  bar.Show(1);
  EXPECT_EQ(BarCells(console, 15), std::string(25, char(219)) + std::string(25, char(176)));
  bar.Show(0);
  EXPECT_EQ(BarCells(console, 15), std::string(25, char(219)) + std::string(25, char(176)));
  bar.Show(2);
  bar.Finish();
  EXPECT_EQ(BarCells(console, 15), full);
  EXPECT_EQ(console.Row(15).substr(64), std::string(16, ' '));
}

}  // namespace
}  // namespace converter
