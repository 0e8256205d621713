#include "settings-editor/edit_attributes.h"

#include <array>

#include "kit/colors.h"
#include "kit/screen.h"
#include "kit/state_guard.h"
#include "platform/console.h"

namespace settings {

using formats::ConverterSettings;
using formats::kAttributeNames;

namespace {

using namespace kit::color;

// The window is 21 rows high, so the first column takes 20 entries and the other four go into rows
// 1 to 4 of the second: entry 21 stands at column 40, row 1.
constexpr int kCount = 24, kRowsInFirstColumn = 20;

using Attributes = std::array<bool, kCount>;

// Window positions of entry n (1..24): names 21 to 24 stand beside the others.
int NameColumn(int n) {
  return n <= kRowsInFirstColumn ? 1 : 40;
}
int EqualsColumn(int n) {
  return n <= kRowsInFirstColumn ? 30 : 58;
}
int RowOf(int n) {
  return n <= kRowsInFirstColumn ? n : n - kRowsInFirstColumn;
}

// Rewritten values carry a blank behind TRUE, so no "E" of an earlier FALSE
// stays behind.
void WriteValue(int n, const Attributes& on, int background) {
  platform::TextBackground(background);
  kit::WriteAt(EqualsColumn(n) + 2, RowOf(n), on[n - 1] ? "TRUE " : "FALSE");
}

}  // namespace

void EditAttributes(ConverterSettings& settings) {
  const kit::CursorGuard cursor;
  const kit::WindowGuard window;
  kit::SetCursorShape(0, 0);
  Attributes on{};
  for (int n = 1; n <= kCount; ++n) on[n - 1] = settings.Attribute(n);
  const kit::ScreenGuard screen;

  constexpr kit::BoxLook kAttributesLook{.frame = kLightCyan, .fill = kCyan, .shadow = true};
  constexpr kit::Box kAttributesBox{
      .left = 5, .top = 2, .right = 75, .bottom = 24, .look = kAttributesLook};
  kit::DrawBox(kAttributesBox);
  // (7, 3)-(78, 23): the window runs on over the shadow to column 78, as the
  // DOS window did; nothing is written past the frame.
  kit::SetWindow(kAttributesBox.Shrunk({.left = 2, .top = 1, .right = -3, .bottom = 1}));
  platform::TextColor(kWhite);
  platform::TextBackground(kCyan);
  for (int n = 1; n <= kCount; ++n) {
    kit::WriteAt(NameColumn(n), RowOf(n), kAttributeNames[n - 1]);
    kit::WriteAt(EqualsColumn(n), RowOf(n), on[n - 1] ? "= TRUE" : "= FALSE");
  }

  int n = 1;
  for (;;) {
    WriteValue(n, on, kRed);
    const int ch = platform::ReadKey();
    if (ch == platform::key::kEsc) break;
    if (ch == platform::key::kEnter) {
      on[n - 1] = !on[n - 1];
    } else if (ch == 0) {
      const int code = platform::ReadKey();
      if (code == platform::key::kUp && n > 1) {
        WriteValue(n, on, kCyan);
        --n;
      } else if (code == platform::key::kDown && n < kCount) {
        WriteValue(n, on, kCyan);
        ++n;
      }
    }
  }

  for (int k = 1; k <= kCount; ++k) settings.SetAttribute(k, on[k - 1]);
}

}  // namespace settings
