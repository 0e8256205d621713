#include "manager/desktop.h"

#include <algorithm>
#include <array>
#include <string>

#include "kit/keys.h"
#include "kit/screen.h"
#include "kit/text_dates.h"
#include "manager/manager_state.h"
#include "platform/console.h"

namespace manager {
namespace {

constexpr char kFullBlock = '\xDB';
constexpr char kDarkShade = '\xB2';
constexpr char kVerticalBar = '\xB3';
constexpr char kTitleLeft = '\xB4';
constexpr char kTitleRight = '\xC3';

void WriteRepeated(char ch, int count) {
  platform::Write(std::string(count, ch));
}

void WriteAt(int x, int y, std::string_view text) {
  platform::GotoXY(x, y);
  platform::Write(text);
}

void DrawBackground() {
  platform::TextColor(7);
  WriteRepeated(kFullBlock, 80);
  platform::TextColor(8);
  platform::TextBackground(3);
  WriteRepeated(kDarkShade, 23 * 80);
  platform::TextColor(7);
  WriteRepeated(kFullBlock, 79);
  // Writing the last cell through the console would scroll the screen.
  kit::CaptureScreen();
  kit::PutText(80, 25, std::string(1, kFullBlock));
  kit::RestoreScreen(kit::OffScreen);
}

void DrawBottomBar() {
  platform::TextBackground(2);
  platform::TextColor(0);
  WriteAt(25, 24, " Last Compiled: " + kit::UnscrambleText(Build.buildDate) + " ");
  platform::TextBackground(7);
  const std::string title = TitleText();
  WriteAt(std::max<int>(1, (80 - static_cast<int>(title.size())) / 2), 1, title);
  WriteAt(2, 25, "DATE: ");
  platform::TextColor(14);
  platform::Write(kit::DisplayDate(StartDate));
  platform::TextColor(0);
  platform::Write(std::string(" ") + kVerticalBar + " ");
}

}  // namespace

std::string TitleText() {
  std::string title =
      "TAVO - BBS Single/Network Users Management Program - " + Build.version + " [for RA, PB]";
  if (title.size() > 255) title.resize(255);
  return title;
}

void Desktop() {
  platform::Window(1, 1, 80, 25);
  platform::SetTextAttr(7);
  platform::ClrScr();
  DrawBackground();
  DrawBottomBar();
}

void DrawMainMenu(kit::Menu& menu) {
  static const std::array<const char*, 4> texts = {
      "Adding a new user into the database", "Users information", "Compile users database", "EXIT"};
  kit::DrawBox(15, 7, 65, 17, 11, 3, 1, 1);
  platform::TextBackground(3);
  platform::TextColor(11);
  WriteAt(32, 7, std::string(1, kTitleLeft) + " ");
  platform::TextColor(9);
  platform::Write("Menu Options ");
  platform::TextColor(11);
  platform::Write(std::string(1, kTitleRight));
  kit::MenuInit(menu);
  platform::TextColor(15);
  for (int k = 1; k <= static_cast<int>(texts.size()); ++k) {
    const auto row = static_cast<std::uint8_t>(7 + 2 * k);
    kit::MenuAddItem({16, row, 64, 0x1E, 0x3F}, kit::kAutoNumber, menu);
    WriteAt(17, row, texts[k - 1]);
  }
}

}  // namespace manager
