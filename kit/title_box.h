#pragma once
// The batch programs' title: a light blue frame on blue across the top five
// rows, holding three lines in white, each centred between columns 5 and 75.

#include <string_view>

namespace kit {

// Rows 2, 3 and 4 get the three lines; a line too long to centre starts at
// column 1. Leaves light grey on black as the colours.
void DrawTitleBox(std::string_view line2, std::string_view line3, std::string_view line4);

}  // namespace kit
