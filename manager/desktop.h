#pragma once
// The background of the interactive run and the main menu drawn on it.

#include <string>

#include "kit/menus.h"

namespace manager {

std::string TitleText();

// Title bar, shaded desktop, "Last Compiled" and the date in the bottom bar.
void Desktop();

// The framed menu of four items; `menu` is ready for MenuRun.
void DrawMainMenu(kit::Menu& menu);

enum MainMenuItem : int {
  kAddUserItem = 1,
  kUsersInformationItem = 2,
  kCompileItem = 3,
  kExitItem = 4,
};

}  // namespace manager
