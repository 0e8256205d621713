/*
 * Draws a five-row title box at the top of the screen with three centred lines, and leaves the
 * colours light grey on black.
 */
#include "kit/title_box.h"

#include <algorithm>

#include "kit/colors.h"
#include "kit/screen.h"
#include "platform/console.h"

namespace kit {

namespace {

void WriteCentred(int row, std::string_view text) {
  const int length = static_cast<int>(text.size());
  // Ten characters start at column (70 - 10) / 2 + 5 = 35; very long texts start at column 1.
  WriteAt(std::max(1, (70 - length) / 2 + 5), row, text);
}

}  // namespace

void DrawTitleBox(std::string_view line2, std::string_view line3, std::string_view line4) {
  constexpr BoxLook kTitleLook{.frame = color::kLightBlue, .fill = color::kBlue};
  DrawBox({.left = 5, .top = 1, .right = 75, .bottom = 5, .look = kTitleLook});
  platform::TextColor(color::kWhite);
  platform::TextBackground(color::kBlue);
  WriteCentred(2, line2);
  WriteCentred(3, line3);
  WriteCentred(4, line4);
  platform::TextColor(color::kLightGrey);
  platform::TextBackground(color::kBlack);
}

}  // namespace kit
