/*
 * Draws the main menu and runs the screen behind the chosen item, again and again until the user
 * leaves. RunMainMenu fills the menu once, then on each turn writes the user count, waits in
 * MenuRun and passes the choice to RunMenuChoice, whose answer decides whether the loop ends.
 * Items are numbered in the order they are added, so the texts must stand in the order of
 * MainMenuItem.
 */
#include "manager/main_menu.h"

#include <array>
#include <cstdint>
#include <string>

#include "kit/colors.h"
#include "kit/screen.h"
#include "kit/text_dates.h"
#include "manager/add_user_screen.h"
#include "manager/compile_database.h"
#include "manager/message_boxes.h"
#include "manager/user_database.h"
#include "manager/users_list.h"
#include "platform/console.h"

namespace manager {
namespace {

using namespace kit::color;

void ShowUserCount() {
  StatusLine(kit::NumberText(static_cast<std::int32_t>(UserCount())) + " users in database");
}

// True when the user asked to leave.
bool RunMenuChoice(const kit::Menu& menu) {
  switch (menu.chosen) {
    case kAddUserItem:
      AddUserScreen();
      return false;
    case kUsersInformationItem:
      UsersList();
      return false;
    case kCompileItem:
      CompileDatabase(true);
      return false;
    case kExitItem:
      return true;
    default:
      return false;
  }
}

}  // namespace

void RunMainMenu() {
  kit::Menu menu;
  DrawMainMenu(menu);
  kit::SetCursorShape(0, 0);
  for (;;) {
    kit::SetCursorShape(0, 0);
    // Counted anew on each turn, since the screen just left may have added or deleted users.
    ShowUserCount();
    kit::MenuRun(menu);
    // Esc is tested first, so that an escaped menu's item is not run.
    if (menu.escaped || RunMenuChoice(menu)) break;
  }
  kit::MenuDone(menu);
}

void DrawMainMenu(kit::Menu& menu) {
  static const std::array<const char*, 4> texts = {
      "Adding a new user into the database", "Users information", "Compile users database", "EXIT"};
  constexpr kit::BoxLook kMenuLook{
      .frame = kLightCyan, .fill = kCyan, .margin = true, .shadow = true};
  constexpr kit::Box box{.left = 15, .top = 7, .right = 65, .bottom = 17, .look = kMenuLook};
  kit::DrawBox(box);
  kit::DrawBoxTitle(box, 32, "Menu Options ", kLightBlue);
  kit::MenuInit(menu);
  platform::TextColor(kWhite);
  for (int k = 1; k <= static_cast<int>(texts.size()); ++k) {
    // Every second row: item 1 stands on 7 + 2 * 1 = 9, item 4 on 15.
    const int row = box.top + 2 * k;
    kit::MenuAddItem(
        kit::MenuBar(box.Inner(), row, Attribute(kYellow, kBlue), Attribute(kWhite, kCyan)),
        kit::kAutoNumber, menu);
    kit::WriteAt(box.Inner().left + 1, row, texts[k - 1]);
  }
}

}  // namespace manager
