#include "kit/progress_bar.h"

#include <algorithm>
#include <limits>

#include "kit/glyphs.h"
#include "kit/screen.h"
#include "platform/console.h"

namespace kit {

namespace {

void PutCells(int x, int y, int count, std::uint8_t ch) {
  std::uint8_t* video = platform::VideoMemory();
  const std::uint8_t attr = platform::TextAttr();
  for (int i = 0; i < count && x + i <= platform::kScreenColumns; ++i) {
    const int at = ScreenOffset(x + i, y);
    video[at] = ch;
    video[at + 1] = attr;
  }
}

}  // namespace

int ProgressCells(std::int64_t p, std::int64_t n) {
  if (n < 2 || p <= 0) return 0;
  p = std::min(p, n - 1);
  if (p <= std::numeric_limits<std::int64_t>::max() / kProgressWidth) {
    return static_cast<int>(p * kProgressWidth / (n - 1));
  }
  // Counts beyond any real file's still must not overflow.
  return static_cast<int>(static_cast<__int128>(p) * kProgressWidth / (n - 1));
}

void ProgressBar::DrawEmpty() {
  PutCells(kProgressColumn, row_, kProgressWidth, glyph::kLightShade);
}

void ProgressBar::Grow(int cells) {
  cells = std::min(cells, kProgressWidth);
  if (cells <= drawn_) return;
  PutCells(kProgressColumn + drawn_, row_, cells - drawn_, glyph::kFullBlock);
  drawn_ = cells;
  // The run never waits, so the screen is shown as the bar moves: at most
  // fifty times a bar.
  platform::PresentScreen();
}

}  // namespace kit
