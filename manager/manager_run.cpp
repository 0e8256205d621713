#include "manager/manager_run.h"

#include <cstdio>

#include "kit/keys.h"
#include "kit/menus.h"
#include "kit/screen.h"
#include "kit/text_dates.h"
#include "manager/compile_database.h"
#include "manager/desktop.h"
#include "manager/exit_screen.h"
#include "manager/manager_state.h"
#include "manager/message_boxes.h"
#include "manager/user_database.h"
#include "platform/system.h"

namespace manager {
namespace {

constexpr int kExpectedFailure = 1;

void PrintLine(const char* text) {
  std::printf("%s\n", text);
}

RunResult CompileMode() {
  Build = kit::UnpackBuildInfo(kit::BuildInfo());
  PrintLine("Compiling File...");
  std::fflush(stdout);
  CompileDatabase(false);
  PrintLine("Done!");
  UserFile.Close();
  return {};
}

void ShowUserCount() {
  StatusLine(kit::NumberText(static_cast<std::int32_t>(UserCount())) + " users in database");
}

// True when the user asked to leave.
bool RunMenuChoice(const kit::Menu& menu) {
  switch (menu.chosen) {
    case kCompileItem:
      CompileDatabase(true);
      return false;
    case kExitItem:
      return true;
    default:
      // Adding users and the users list open their own screens.
      return false;
  }
}

void MainMenuLoop() {
  kit::Menu menu;
  DrawMainMenu(menu);
  kit::SetCursorShape(0, 0);
  for (;;) {
    kit::SetCursorShape(0, 0);
    ShowUserCount();
    kit::MenuRun(menu);
    if (menu.escaped || RunMenuChoice(menu)) break;
  }
  kit::MenuDone(menu);
}

RunResult InteractiveRun() {
  if (!SettingsFile.Reset()) {
    PrintLine("Can't find the file TAVOMGR.CFG");
    UserFile.Close();
    return {kExpectedFailure, 0};
  }
  Build = kit::UnpackBuildInfo(kit::BuildInfo());
  Desktop();
  MainMenuLoop();
  ExitScreen();
  SettingsFile.Close();
  UserFile.Close();
  return {0, kExitPictureRows};
}

}  // namespace

RunResult RunManager(const std::vector<std::string>& arguments) {
  kit::KitInit();
  platform::DisableCtrlBreak();
  StartDate = kit::Today();
  SettingsFile.Assign(kSettingsFileName);
  if (!OpenUserFile()) {
    PrintLine("ERROR: File can not be opend");
    return {kExpectedFailure, 0};
  }
  if (!arguments.empty() && kit::UpperText(arguments[0]) == "/C") return CompileMode();
  return InteractiveRun();
}

}  // namespace manager
