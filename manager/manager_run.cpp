#include "manager/manager_run.h"

#include <cstdio>

#include "formats/user_record.h"
#include "kit/keys.h"
#include "kit/text_dates.h"
#include "manager/compile_database.h"
#include "manager/desktop.h"
#include "manager/exit_screen.h"
#include "manager/main_menu.h"
#include "manager/manager_settings.h"
#include "manager/manager_state.h"
#include "manager/user_database.h"
#include "platform/file_name_lock.h"
#include "platform/system.h"

namespace manager {

using formats::kUserDatabaseName;

namespace {

constexpr int kExpectedFailure = 1;

// The compile's progress lines; whether the compile worked is its exit code.
void PrintLine(const char* text) {
  (void)std::printf("%s\n", text);
  (void)std::fflush(stdout);
}

RunResult CompileMode() {
  Build = kit::UnpackBuildInfo(kit::BuildInfo());
  PrintLine("Compiling File...");
  const std::string refusal = CompileDatabase(false);
  UserFile.Close();
  if (!refusal.empty()) {
    // The empty database's line says already what was not written.
    PrintLine(refusal == kNoUsersToCompile
                  ? refusal.c_str()
                  : ("ERROR: USERS.TVO was not compiled: " + refusal).c_str());
    return {kExpectedFailure, 0};
  }
  PrintLine("Done!");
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

// The inserts and deletes of two administrators would each rewrite the whole
// file and drop the other's; one may stay for hours, so he is never waited
// for by another writer.
bool LockUserFile(platform::FileNameLock& lock, bool shared) {
  using platform::LockMode;
  using platform::LockResult;
  if (shared) {
    return lock.Lock(kUserDatabaseName, LockMode::Shared, platform::kLockWaitMilliseconds) !=
           LockResult::Busy;
  }
  if (lock.Lock(kUserDatabaseName, LockMode::Exclusive, 0) != LockResult::Busy) return true;
  if (lock.Lock(kUserDatabaseName, LockMode::Shared, 0) == LockResult::Busy) return false;
  return lock.Lock(kUserDatabaseName, LockMode::Exclusive, platform::kLockWaitMilliseconds) !=
         LockResult::Busy;
}

RunResult RunManager(const std::vector<std::string>& arguments) {
  kit::KitInit();
  // The database holds every user's key, from which all his passwords come:
  // no core file or debugger gets at it, from the first read on. Where the
  // system refuses, the site keys are still refused when they are loaded.
  platform::KeepMemoryPrivate();
  platform::DisableCtrlBreak();
  StartDate = kit::Today();
  SettingsFile.Assign(kSettingsFileName);
  const bool compile = !arguments.empty() && kit::UpperText(arguments[0]) == "/C";
  platform::FileNameLock lock;  // until the end of the run
  if (!LockUserFile(lock, compile)) {
    PrintLine(kDatabaseInUse);
    return {kExpectedFailure, 0};
  }
  if (!OpenUserFile()) {
    PrintLine("ERROR: File can not be opend");
    return {kExpectedFailure, 0};
  }
  if (compile) return CompileMode();
  return InteractiveRun();
}

}  // namespace manager
