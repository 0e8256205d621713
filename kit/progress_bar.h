#pragma once
// The batch programs' progress bars: 50 cells from column 15 of a row, light
// shade when empty, full blocks as the work advances. Cells once drawn stay.
// A bar is drawn as cells in the current attribute, never as console output,
// so drawing it leaves the cursor where the program's text goes on.

#include <cstdint>

namespace kit {

inline constexpr int kProgressColumn = 15;
inline constexpr int kProgressWidth = 50;

// Full cells for step p of n: trunc(50 * p / (n - 1)), 0 when n < 2 or
// p <= 0, never more than the bar holds (a count may understate the work).
int ProgressCells(std::int64_t p, std::int64_t n);

class ProgressBar {
 public:
  explicit ProgressBar(int row) : row_(row) {}
  // The 50 light shades of the empty bar.
  void DrawEmpty();
  // Full blocks up to `cells` (at most the bar's width); fewer than already
  // drawn change nothing. Called for every record, so that test comes first.
  void Draw(int cells) {
    if (cells > drawn_) Grow(cells);
  }
  void Fill() { Draw(kProgressWidth); }

 private:
  void Grow(int cells);
  int row_;
  int drawn_ = 0;
};

}  // namespace kit
