#include "importer/import_screen.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "kit/screen.h"
#include "platform/console.h"

namespace importer {

namespace {

constexpr std::uint8_t kFullBlock = 219;
constexpr std::uint8_t kLightShade = 176;
constexpr int kLightGrey = 7, kWhite = 15, kBlack = 0, kBlue = 1, kLightBlue = 9;

// Bars are cells, not console output, so drawing them never moves the cursor
// away from the line the result is written to.
void PutCells(int x, int y, int count, std::uint8_t ch) {
  std::uint8_t* video = platform::VideoMemory();
  const std::uint8_t attr = platform::TextAttr();
  for (int i = 0; i < count && x + i <= platform::kScreenColumns; ++i) {
    const int at = kit::ScreenOffset(x + i, y);
    video[at] = ch;
    video[at + 1] = attr;
  }
}

void WriteCentred(int row, std::string_view text) {
  const int length = static_cast<int>(text.size());
  platform::GotoXY(std::max(1, (70 - length) / 2 + 5), row);
  platform::Write(text);
}

void WriteLabelAndBar(int labelRow, std::string_view label) {
  platform::GotoXY(kBarColumn, labelRow);
  platform::Write(label);
  PutCells(kBarColumn, labelRow + 1, kBarWidth, kLightShade);
}

}  // namespace

void DrawImportScreen(const kit::BuildTexts& texts) {
  kit::DrawBox(5, 1, 75, 5, kLightBlue, kBlue, 0, 0);
  platform::TextColor(kWhite);
  platform::TextBackground(kBlue);
  WriteCentred(2, "RA2TAVO-Converts RA and PB users database into TAVO - " + texts.version);
  WriteCentred(3, "Last Compiled: " + kit::UnscrambleText(texts.buildDate));
  WriteCentred(4, kit::UnscrambleText(texts.thirdLine));

  platform::TextColor(kLightGrey);
  platform::TextBackground(kBlack);
  kit::SetCursorShape(0, 0);
  WriteLabelAndBar(kMemoryBarRow - 1, "Memory usage:");
  WriteLabelAndBar(kReadingBarRow - 1, "Reading existing TAVO database:");
  WriteLabelAndBar(kConvertingBarRow - 1, "Convering BBS database:");
  platform::GotoXY(1, 16);
  platform::WriteLn("Processing...");
}

int FileBarLength(std::int64_t p, std::int64_t n) {
  if (n <= 1 || p <= 0) return 0;
  return static_cast<int>(std::min<std::int64_t>(p, n - 1) * kBarWidth / (n - 1));
}

int MemoryBarLength(std::uint64_t used, std::uint64_t atStart) {
  if (atStart == 0) return kBarWidth;
  return static_cast<int>(std::min(used, atStart) * kBarWidth / atStart);
}

void ProgressBar::Grow(int length) {
  length = std::min(length, kBarWidth);
  if (length <= drawn_) return;
  PutCells(kBarColumn, row_, length, kFullBlock);
  drawn_ = length;
  // The run never waits, so the screen is shown as the bar moves: at most
  // fifty times a bar.
  platform::PresentScreen();
}

}  // namespace importer
