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

}  // namespace manager
