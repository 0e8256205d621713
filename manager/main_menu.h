#pragma once
// The main menu of the interactive run and the loop that dispatches its items.

#include "kit/menus.h"

namespace manager {

enum MainMenuItem : int {
  kAddUserItem = 1,
  kUsersInformationItem = 2,
  kCompileItem = 3,
  kExitItem = 4,
};

// The framed menu of four items; `menu` is ready for MenuRun.
void DrawMainMenu(kit::Menu& menu);

// Runs the menu until Esc or "EXIT", with the user count in the status area.
void RunMainMenu();

}  // namespace manager
