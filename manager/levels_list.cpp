/*
 * Shows the level lines of the settings file as a two-column menu and hands back the number text
 * of the chosen one. AddLevelItems reads the file and makes one menu item per level line, so item
 * k stands for the k-th such line; LevelsList runs the menu and gives the item's number to
 * LevelNumberAt to find the text. The screen is captured before the box is drawn and restored on
 * the way out, also when there was nothing to choose.
 */
#include "manager/levels_list.h"

#include <cstdint>

#include "kit/colors.h"
#include "kit/menus.h"
#include "kit/screen.h"
#include "kit/state_guard.h"
#include "kit/text_dates.h"
#include "manager/manager_settings.h"
#include "manager/manager_state.h"
#include "manager/message_boxes.h"
#include "platform/console.h"
#include "platform/text_file.h"

namespace manager {
namespace {

using namespace kit::color;

constexpr std::uint8_t kLevelBar = Attribute(kBlack, kLightGrey);
constexpr std::uint8_t kLevelText = Attribute(kYellow, kMagenta);

constexpr int kFirstRow = 4;
constexpr int kEndRow = 23;  // the first row below the window's entries
// An entry starts one column inside its bar: 34 characters from column 5 end at 38 within the bar
// 4..39, and from column 42 at 75 within 41..76.
constexpr std::size_t kEntryMax = 34;

std::string EntryText(const LevelLine& line) {
  std::string entry = "Level " + line.number + " (Sec " + kit::NumberText(line.values.security) +
                      " for " + kit::NumberText(line.values.days) + " days)";
  if (entry.size() > kEntryMax) entry.resize(kEntryMax);
  return entry;
}

// Adds an item and writes its entry for every level line that has room.
void AddLevelItems(kit::Menu& menu) {
  platform::TextFile file;
  file.Assign(kSettingsFileName);
  // Without the file the menu stays empty, and LevelsList shows its "no levels" text.
  if (!file.Reset()) return;
  int row = kFirstRow;
  bool secondColumn = false;
  std::string line;
  while (file.ReadLine(line)) {
    if (!IsLevelLine(line)) continue;
    if (row >= kEndRow) continue;  // read, but beyond the window's 38 entries
    const auto left = static_cast<std::uint8_t>(secondColumn ? 41 : 4);
    const auto right = static_cast<std::uint8_t>(secondColumn ? 76 : 39);
    kit::MenuAddItem({left, static_cast<std::uint8_t>(row), right, kLevelBar, kLevelText},
                     kit::kAutoNumber, menu);
    kit::WriteAt(secondColumn ? 42 : 5, row, EntryText(DescribeLevelLine(line)));
    ++row;
    // Rows 4 to 22 hold 19 entries. The first time row reaches 23 it starts again at 4 in the
    // second column; the second time it stays at 23, and further level lines are skipped.
    if (row == kEndRow && !secondColumn) {
      row = kFirstRow;
      secondColumn = true;
    }
  }
}

}  // namespace

void LevelsList(std::string& text) {
  const kit::WindowGuard window;
  platform::Window(1, 1, 80, 25);
  kit::CaptureScreen();
  constexpr kit::BoxLook kLevelsLook{
      .frame = kWhite, .fill = kMagenta, .margin = true, .shadow = true};
  constexpr kit::Box box{.left = 3, .top = 3, .right = 77, .bottom = 23, .look = kLevelsLook};
  kit::DrawBox(box);
  kit::DrawBoxTitle(box, 57, "Levels ", kLightMagenta);

  kit::Menu menu;
  kit::MenuInit(menu);
  platform::SetTextAttr(kLevelText);
  AddLevelItems(menu);
  if (menu.current != nullptr) {
    kit::MenuRun(menu);
    if (!menu.escaped) LevelNumberAt(menu.chosen, text);
  } else {
    kit::WriteAt(18, 11, "no levels defined in the configuration file.");
    WaitForKey();
  }
  kit::MenuDone(menu);
  kit::RestoreScreen(kit::OffScreen);
}

}  // namespace manager
