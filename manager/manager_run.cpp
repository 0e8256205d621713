#include "manager/manager_run.h"

#include <cstdio>

#include "formats/user_record.h"
#include "kit/keys.h"
#include "kit/refusal.h"
#include "kit/text_dates.h"
#include "manager/compile_database.h"
#include "manager/desktop.h"
#include "manager/exit_screen.h"
#include "manager/main_menu.h"
#include "manager/manager_help.h"
#include "manager/manager_settings.h"
#include "manager/manager_state.h"
#include "manager/publish.h"
#include "manager/user_database.h"
#include "platform/file_name_lock.h"
#include "platform/system.h"

namespace manager {

using formats::kUserDatabaseName;

namespace {

// The compile's progress lines; whether the compile worked is its exit code.
void PrintLine(const char* text) {
  (void)std::printf("%s\n", text);
  (void)std::fflush(stdout);
}

// A refusal, on standard error as every program's, without the program's
// name the DOS program never wrote: a script that keeps the progress lines
// still sees it.
RunResult Refused(const std::string& line) {
  return {kit::SayRefusal("", kit::Refusal(line)), 0};
}

RunResult CompileMode(platform::FileNameLock& lock, const std::optional<std::string>& publish) {
  Build = kit::UnpackBuildInfo(kit::BuildInfo());
  PrintLine("Compiling File...");
  const std::string refusal = CompileDatabase(false);
  UserFile.Close();
  if (!refusal.empty()) {
    // The empty database's line says already what was not written.
    return Refused(refusal == kNoUsersToCompile ? refusal
                                                : "ERROR: USERS.TVO was not compiled: " + refusal);
  }
  PrintLine("Done!");
  if (!publish) return {};
  // USERS.TDB is no longer read: the lock goes before the publish, whose
  // directory may be this one and is locked by itself.
  lock.Unlock();
  PrintLine(("Publishing into " + *publish + "...").c_str());
  if (const std::string refused = PublishPair(*publish); !refused.empty()) {
    return Refused("ERROR: USERS.TVO was not published: " + refused);
  }
  PrintLine("Done!");
  return {};
}

RunResult InteractiveRun() {
  if (!SettingsFile.Reset()) {
    UserFile.Close();
    return Refused("Can't find the file TAVOMGR.CFG");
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
//
// A reader is never kept waiting: while the lock is held exclusively, every
// change of the file is a whole new file swapped in, which a reader that has
// opened the old one never sees, or one record written in place, which
// steady reads never see half done.
bool LockUserFile(platform::FileNameLock& lock, bool shared) {
  using platform::LockMode;
  using platform::LockResult;
  if (shared) {
    const bool held = lock.Lock(kUserDatabaseName, LockMode::Shared, 0) != LockResult::Busy;
    UserFile.SetSteadyReads(!held);
    return true;
  }
  if (lock.Lock(kUserDatabaseName, LockMode::Exclusive, 0) != LockResult::Busy) return true;
  if (lock.Lock(kUserDatabaseName, LockMode::Shared, 0) == LockResult::Busy) return false;
  return lock.Lock(kUserDatabaseName, LockMode::Exclusive, platform::kLockWaitMilliseconds) !=
         LockResult::Busy;
}

RunResult RunManager(const ManagerCall& call) {
  kit::KitInit();
  // The database holds every user's key, from which all his passwords come:
  // no core file or debugger gets at it, from the first read on. Where the
  // system refuses, the site keys are still refused when they are loaded.
  platform::KeepMemoryPrivate();
  platform::DisableCtrlBreak();
  StartDate = kit::Today();
  SettingsFile.Assign(kSettingsFileName);
  platform::FileNameLock lock;  // until the end of the run
  if (!LockUserFile(lock, call.compile)) {
    return Refused(kDatabaseInUse);
  }
  if (!OpenUserFile()) {
    return Refused("ERROR: File can not be opend");
  }
  if (call.compile) return CompileMode(lock, call.publish);
  return InteractiveRun();
}

}  // namespace manager
