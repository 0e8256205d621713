/*
 * Edits three rows of 32 flags, one row at a time. EditFlags unpacks the active row into a bool
 * array, EditRow toggles entries until Up, Down or Esc, and Pack puts the array back into the
 * record before the key is acted on. Esc therefore keeps the changes of the current row too.
 */
#include "settings-editor/edit_flags.h"

#include <array>
#include <cctype>
#include <string>

#include "kit/colors.h"
#include "kit/screen.h"
#include "kit/state_guard.h"
#include "platform/console.h"

namespace settings {

using formats::ConverterSettings;
using formats::kFlagLetters;

namespace {

using namespace kit::color;

// The cells start right behind the longest label: "Ex.FlagsOff: " has 13 characters and begins at
// column 11, so 11 + 13 = 24. The 32 cells end at column 55, just inside the box.
constexpr int kFirstRow = 9, kCellsColumn = 24;
constexpr std::array<const char*, 3> kRowLabels = {"Flags: ", "Ex.FlagsOn: ", "Ex.FlagsOff: "};

using FlagRow = std::array<bool, 32>;

// The same flag keeps its letter in every row, whatever bit holds it: Flags
// has a byte layout of its own, the other two count bits from the top.
FlagRow Unpack(const ConverterSettings& s, int row) {
  FlagRow flags{};
  for (int k = 0; k < 32; ++k) {
    flags[k] = row == 0 ? s.Flag(k) : row == 1 ? s.ExFlagOn(k) : s.ExFlagOff(k);
  }
  return flags;
}

// Writes only the field that the row stands for. It must choose the same accessors as Unpack, or
// flags would move to another field.
void Pack(ConverterSettings& s, int row, const FlagRow& flags) {
  for (int k = 0; k < 32; ++k) {
    if (row == 0) s.SetFlag(k, flags[k]);
    if (row == 1) s.SetExFlagOn(k, flags[k]);
    if (row == 2) s.SetExFlagOff(k, flags[k]);
  }
}

void DrawRow(int row, const FlagRow& flags, int background) {
  platform::TextBackground(background);
  platform::GotoXY(kCellsColumn, kFirstRow + row);
  for (int k = 0; k < 32; ++k) {
    platform::TextColor(flags[k] ? kLightCyan : kLightGrey);
    platform::Write(std::string(1, flags[k] ? kFlagLetters[k] : '-'));
  }
}

// The flag a typed key names, or -1.
int FlagOfKey(int ch) {
  // Small letters count as capitals: "a" gives 0, "1" gives 26 and "6" gives 31. The range test on
  // ch is needed because the cast keeps only the low eight bits, so 321 would otherwise pass as
  // "A".
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  const std::size_t k = kFlagLetters.find(upper);
  return ch > 0 && ch < 128 && k != std::string_view::npos ? static_cast<int>(k) : -1;
}

// Toggles flags until a key that leaves the row; gives that key's code
// (Up, Down or Esc).
int EditRow(int row, FlagRow& flags) {
  for (;;) {
    const int ch = platform::ReadKey();
    if (ch == 0) {
      const int code = platform::ReadKey();
      if (code == platform::key::kUp || code == platform::key::kDown) return code;
      continue;
    }
    if (ch == platform::key::kEsc) return ch;
    if (const int k = FlagOfKey(ch); k >= 0) {
      flags[k] = !flags[k];
      // Black marks the active row, and EditRow runs only for that one.
      DrawRow(row, flags, kBlack);
    }
  }
}

}  // namespace

void EditFlags(ConverterSettings& settings) {
  const kit::ScreenGuard screen;
  const kit::WindowGuard window;
  constexpr kit::BoxLook kFlagsLook{
      .frame = kWhite, .fill = kMagenta, .margin = true, .shadow = true};
  kit::DrawBox({.left = 10, .top = 8, .right = 56, .bottom = 12, .look = kFlagsLook});
  platform::TextBackground(kMagenta);
  platform::TextColor(kWhite);
  for (int row = 0; row < 3; ++row) {
    kit::WriteAt(11, kFirstRow + row, kRowLabels[row]);
  }
  for (int row = 0; row < 3; ++row) DrawRow(row, Unpack(settings, row), kMagenta);

  int row = 0;
  for (;;) {
    FlagRow flags = Unpack(settings, row);
    DrawRow(row, flags, kBlack);
    const int key = EditRow(row, flags);
    Pack(settings, row, flags);
    DrawRow(row, flags, kMagenta);
    if (key == platform::key::kEsc) break;
    if (key == platform::key::kDown && row < 2) ++row;
    // At the first or last row the number stays, and the loop simply opens the same row again.
    if (key == platform::key::kUp && row > 0) --row;
  }
}

}  // namespace settings
