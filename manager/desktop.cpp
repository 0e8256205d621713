/*
 * Paints the text screen behind the interactive run. Desktop resets the window and colours and
 * clears the screen, then DrawBackground fills all 25 rows and DrawBottomBar writes over rows 1,
 * 24 and 25, so the bars have to come second. The texts come from the shared Build and StartDate,
 * which must be set beforehand.
 */
#include "manager/desktop.h"

#include <array>
#include <string>

#include "kit/colors.h"
#include "kit/glyphs.h"
#include "kit/keys.h"
#include "kit/screen.h"
#include "kit/text_dates.h"
#include "manager/manager_state.h"
#include "platform/console.h"

namespace manager {
namespace {

using namespace kit::color;

constexpr char kFullBlock = char(kit::glyph::kFullBlock);
constexpr char kDarkShade = char(kit::glyph::kDarkShade);
constexpr char kVerticalBar = char(kit::glyph::kVertical);

void WriteRepeated(char ch, int count) {
  platform::Write(std::string(count, ch));
}

void DrawBackground() {
  platform::TextColor(kLightGrey);
  WriteRepeated(kFullBlock, 80);
  platform::TextColor(kDarkGrey);
  platform::TextBackground(kCyan);
  WriteRepeated(kDarkShade, 23 * 80);
  platform::TextColor(kLightGrey);
  // One row of 80, 23 rows of 80 and these 79 make 1999 of the 2000 cells, each run going on where
  // the last one stopped.
  WriteRepeated(kFullBlock, 79);
  // Writing the last cell through the console would scroll the screen.
  kit::CaptureScreen();
  // The cell goes into the copy just captured, which then replaces the screen.
  kit::PutText(80, 25, std::string(1, kFullBlock));
  kit::RestoreScreen(kit::OffScreen);
}

void DrawBottomBar() {
  platform::TextBackground(kGreen);
  platform::TextColor(kBlack);
  kit::WriteAt(25, 24, " Last Compiled: " + kit::UnscrambleText(Build.buildDate) + " ");
  platform::TextBackground(kLightGrey);
  const std::string title = TitleText();
  kit::WriteAt(kit::ScreenCentredColumn(title.size()), 1, title);
  kit::WriteAt(2, 25, "DATE: ");
  platform::TextColor(kYellow);
  platform::Write(kit::DisplayDate(StartDate));
  platform::TextColor(kBlack);
  platform::Write(std::string(" ") + kVerticalBar + " ");
}

}  // namespace

std::string TitleText() {
  std::string title =
      "TAVO - BBS Single/Network Users Management Program - " + Build.version + " [for RA, PB]";
  // An overlong title loses its end first, the bracketed suffix before the version.
  if (title.size() > 255) title.resize(255);
  return title;
}

void Desktop() {
  kit::SetWindow(kit::kWholeScreen);
  platform::SetTextAttr(Attribute(kLightGrey, kBlack));
  platform::ClrScr();
  DrawBackground();
  DrawBottomBar();
}

}  // namespace manager
