#pragma once
// Video memory as text with the terminal's own colour sequences, for a batch
// program whose final screen stays in the terminal (and its scrollback) after
// it has left, as it stayed on the DOS screen above the prompt.

#include <cstdint>
#include <string>

#include "platform/console_colors.h"

namespace platform::detail {

// Loads the description of the terminal on standard output without drawing
// anything (for a program that never started curses); false when its type
// is unknown.
bool LoadTerminalDescription();

// The colour depth the loaded description offers.
ColourDepth DescribedColourDepth();

// True when the loaded description has an alternate screen, which leaves the
// shell's lines in place when a program ends.
bool DescribedAlternateScreen();

// The sequence that clears the screen and homes the cursor.
std::string DescribedClearScreen();

// The screen's rows in the loaded description's sequences: light grey on
// black in the terminal's own colours, a black background as the terminal's
// background, trailing blanks on it and empty rows at the end trimmed, every
// row ended in the terminal's colours. Glyphs as UTF-8, or as ASCII stand-ins
// where the terminal cannot show Unicode.
std::string ScreenInColour(const std::uint8_t* video, ColourDepth depth, bool unicode);

}  // namespace platform::detail
