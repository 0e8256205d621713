/*
 * Lists the subscription levels of the settings file in a framed window and gives the chosen one's
 * number back to the caller. LevelsList takes the guards for window and screen, draws the frame
 * and lets AddLevelItems read the file, which adds a menu bar and a text for each level line. The
 * item number is the link back: LevelNumberAt counts level lines with it, so items must be added
 * in file order with no level line passed over in between.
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

constexpr kit::BoxLook kLevelsLook{
    .frame = kWhite, .fill = kMagenta, .margin = true, .shadow = true};
constexpr kit::Box kLevelsBox{.left = 3, .top = 3, .right = 77, .bottom = 23, .look = kLevelsLook};
// The two columns of entries side by side inside the frame, 19 rows each.
constexpr kit::Box kLeftColumn = kLevelsBox.Inner().Shrunk({.right = 37});
constexpr kit::Box kRightColumn = kLevelsBox.Inner().Shrunk({.left = 37});
constexpr std::size_t kEntryMax = 34;

// Level 5 with security 100 and 30 days reads "Level 5 (Sec 100 for 30 days)". The cut keeps a
// long entry of the left column out of the right one.
std::string EntryText(const LevelLine& line) {
  std::string entry = "Level " + line.number + " (Sec " + kit::NumberText(line.values.security) +
                      " for " + kit::NumberText(line.values.days) + " days)";
  if (entry.size() > kEntryMax) entry.resize(kEntryMax);
  return entry;
}

// Adds an item and writes its entry for every level line that has room.
void AddLevelItems(kit::Menu& menu) {
  // A file object of its own, so the read position of the shared SettingsFile does not move. A
  // file that cannot be opened adds no items and ends in the same message as a file without level
  // lines.
  platform::TextFile file;
  file.Assign(kSettingsFileName);
  if (!file.Reset()) return;
  int row = kLeftColumn.top;
  bool secondColumn = false;
  std::string line;
  while (file.ReadLine(line)) {
    if (!IsLevelLine(line)) continue;
    if (row > kRightColumn.bottom) continue;  // read, but beyond the window's 38 entries
    const kit::Box& column = secondColumn ? kRightColumn : kLeftColumn;
    kit::MenuAddItem(kit::MenuBar(column, row, kLevelBar, kLevelText), kit::kAutoNumber, menu);
    kit::WriteAt(column.left + 1, row, EntryText(DescribeLevelLine(line)));
    ++row;
    // The jump happens once: entry 20 starts at the top of the right column, and after entry 38
    // the row stays below the bottom.
    if (row > kLeftColumn.bottom && !secondColumn) {
      row = kRightColumn.top;
      secondColumn = true;
    }
  }
}

}  // namespace

void LevelsList(std::string& text) {
  const kit::WindowGuard window;
  kit::SetWindow(kit::kWholeScreen);
  const kit::ScreenGuard screen(kit::OffScreen);
  kit::DrawBox(kLevelsBox);
  kit::DrawBoxTitle(kLevelsBox, 57, "Levels ", kLightMagenta);

  kit::Menu menu;
  kit::MenuInit(menu);
  platform::SetTextAttr(kLevelText);
  AddLevelItems(menu);
  if (!menu.items.empty()) {
    kit::MenuRun(menu);
    if (!menu.escaped) LevelNumberAt(menu.chosen, text);
  } else {
    kit::WriteAt(18, 11, "no levels defined in the configuration file.");
    WaitForKey();
  }
  kit::MenuDone(menu);
}

}  // namespace manager
