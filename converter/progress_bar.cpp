#include "converter/progress_bar.h"

#include <string>

#include "platform/console.h"

namespace converter {

namespace {
constexpr char kFullBlock = char(219);
constexpr char kLightShade = char(176);
}  // namespace

int ProgressCells(std::int64_t p, std::int64_t n) {
  if (n < 2 || p <= 0) return 0;
  // p and n stay far below 2^40 (record and packet counts), so 50 * p fits.
  std::int64_t cells = 50 * p / (n - 1);
  return cells > kProgressWidth ? kProgressWidth : int(cells);
}

void ProgressBar::DrawEmpty() {
  platform::GotoXY(kProgressColumn, row_);
  platform::Write(std::string(kProgressWidth, kLightShade));
}

void ProgressBar::Show(std::int64_t p) {
  DrawTo(ProgressCells(p, total_));
}

void ProgressBar::Finish() {
  if (total_ <= 1) DrawTo(kProgressWidth);
}

void ProgressBar::DrawTo(int cells) {
  if (cells <= drawn_) return;
  platform::GotoXY(kProgressColumn + drawn_, row_);
  platform::Write(std::string(cells - drawn_, kFullBlock));
  drawn_ = cells;
  // The run never waits, so the screen is shown as the bar moves: at most
  // fifty times a bar.
  platform::PresentScreen();
}

}  // namespace converter
