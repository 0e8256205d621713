#pragma once
// The run's two progress bars: 50 cells from column 15 of a row, light shade
// when empty, full blocks as the work advances. Cells once drawn stay.

#include <cstdint>

namespace converter {

inline constexpr int kProgressColumn = 15;
inline constexpr int kProgressWidth = 50;

// Full cells for step p of n: trunc(50 * p / (n - 1)), 0 when n < 2, never
// more than the bar holds (a count packet may understate the users).
int ProgressCells(std::int64_t p, std::int64_t n);

class ProgressBar {
 public:
  ProgressBar(int row, std::int64_t total) : row_(row), total_(total) {}
  void DrawEmpty();
  // Before step p (from 0) of the work.
  void Show(std::int64_t p);
  // Once the work is done; a bar of total 0 or 1 had nothing to show until now.
  void Finish();

 private:
  void DrawTo(int cells);
  int row_;
  std::int64_t total_;
  int drawn_ = 0;
};

}  // namespace converter
