#pragma once
// The importer's one screen: the title box, the three labelled progress bars
// and the lines of its result.

#include <cstdint>

#include "kit/keys.h"
#include "kit/progress_bar.h"

namespace importer {

inline constexpr int kMemoryBarRow = 8;
inline constexpr int kReadingBarRow = 11;
inline constexpr int kConvertingBarRow = 14;
inline constexpr int kResultRow = 17;

// Title box, labels and empty bars, then "Processing..." on row 16; the
// cursor is left hidden at the start of row 17.
void DrawImportScreen(const kit::BuildTexts& texts);

// The file bars show kit::ProgressCells for the record about to be read, and
// are filled once the file is read: a file of one record has nothing to show
// before. The memory bar shows the share of the memory at start that the held
// users take.
int MemoryBarLength(std::uint64_t used, std::uint64_t atStart);

}  // namespace importer
