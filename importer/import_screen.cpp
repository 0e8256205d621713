/*
 * Draws the importer's fixed screen from top to bottom and works out how long the memory bar is.
 */
#include "importer/import_screen.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "kit/screen.h"
#include "kit/title_box.h"
#include "platform/console.h"

namespace importer {

namespace {

// The bar goes on the row below its label, so callers pass the bar's row less one: label on 7, bar
// on 8.
void WriteLabelAndBar(int labelRow, std::string_view label) {
  kit::WriteAt(kit::kProgressColumn, labelRow, label);
  kit::ProgressBar(labelRow + 1).DrawEmpty();
}

}  // namespace

void DrawImportScreen(const kit::BuildTexts& texts) {
  kit::DrawTitleBox("RA2TAVO-Converts RA and PB users database into TAVO - " + texts.version,
                    "Last Compiled: " + kit::UnscrambleText(texts.buildDate),
                    kit::UnscrambleText(texts.thirdLine));
  kit::SetCursorShape(0, 0);
  WriteLabelAndBar(kMemoryBarRow - 1, "Memory usage:");
  WriteLabelAndBar(kReadingBarRow - 1, "Reading existing TAVO database:");
  WriteLabelAndBar(kConvertingBarRow - 1, "Convering BBS database:");
  platform::GotoXY(1, 16);
  platform::WriteLn("Processing...");
}

// Use beyond the start value is capped at a full bar, and a start value of 0 gives a full bar
// instead of a division by zero. Multiplying first keeps the fraction: 300 of 400 fills three
// quarters.
int MemoryBarLength(std::uint64_t used, std::uint64_t atStart) {
  if (atStart == 0) return kit::kProgressWidth;
  return static_cast<int>(std::min(used, atStart) * kit::kProgressWidth / atStart);
}

}  // namespace importer
