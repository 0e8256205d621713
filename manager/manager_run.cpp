#include "manager/manager_run.h"

#include <cstdio>

#include "kit/keys.h"
#include "kit/text_dates.h"
#include "manager/compile_database.h"
#include "manager/desktop.h"
#include "manager/exit_screen.h"
#include "manager/main_menu.h"
#include "manager/manager_settings.h"
#include "manager/manager_state.h"
#include "manager/user_database.h"
#include "platform/system.h"

namespace manager {
namespace {

constexpr int kExpectedFailure = 1;

void PrintLine(const char* text) {
  std::printf("%s\n", text);
  std::fflush(stdout);
}

RunResult CompileMode() {
  Build = kit::UnpackBuildInfo(kit::BuildInfo());
  PrintLine("Compiling File...");
  CompileDatabase(false);
  PrintLine("Done!");
  UserFile.Close();
  return {};
}

RunResult InteractiveRun() {
  if (!SettingsFile.Reset()) {
    PrintLine("Can't find the file TAVOMGR.CFG");
    UserFile.Close();
    return {kExpectedFailure, 0};
  }
  ReadManagerSettings();
  Build = kit::UnpackBuildInfo(kit::BuildInfo());
  Desktop();
  RunMainMenu();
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
