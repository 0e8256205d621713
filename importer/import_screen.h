#pragma once
// The importer's one screen: the title box, the three labelled progress bars
// and the lines of its result.

#include <cstdint>

#include "kit/keys.h"

namespace importer {

inline constexpr int kBarColumn = 15;
inline constexpr int kBarWidth = 50;
inline constexpr int kMemoryBarRow = 8;
inline constexpr int kReadingBarRow = 11;
inline constexpr int kConvertingBarRow = 14;
inline constexpr int kResultRow = 17;

// Title box, labels and empty bars, then "Processing..." on row 16; the
// cursor is left hidden at the start of row 17.
void DrawImportScreen(const kit::BuildTexts& texts);

// The share of a file read before record p (from 0) of n is read; the last
// record fills the bar. A file of one record has nothing to show until it is
// read, and then FillBar.
int FileBarLength(std::int64_t p, std::int64_t n);
// The share of the memory at start that the held users take.
int MemoryBarLength(std::uint64_t used, std::uint64_t atStart);

// Bars only ever grow: a shorter length than already drawn changes nothing.
class ProgressBar {
 public:
  explicit ProgressBar(int row) : row_(row) {}
  // Called for every record: the test that nothing changes comes first.
  void Draw(int length) {
    if (length > drawn_) Grow(length);
  }
  void Fill() { Draw(kBarWidth); }

 private:
  void Grow(int length);
  int row_;
  int drawn_ = 0;
};

}  // namespace importer
