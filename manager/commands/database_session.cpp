#include "manager/commands/database_session.h"

#include "kit/keys.h"
#include "kit/refusal.h"
#include "kit/text_dates.h"
#include "manager/manager_run.h"
#include "manager/manager_settings.h"
#include "manager/manager_state.h"
#include "manager/user_database.h"
#include "platform/io_error.h"
#include "platform/system.h"

namespace manager::commands {

void StartCommand() {
  kit::KitInit();
  // The database holds every user's key: no core file or debugger gets at it.
  platform::KeepMemoryPrivate();
  StartDate = kit::Today();
  SettingsFile.Assign(kSettingsFileName);
}

DatabaseSession::DatabaseSession(Access access, Settings settings) {
  if (!LockUserFile(lock_, access == Access::kRead)) throw kit::Refusal(kDatabaseInUse);
  if (SettingsFile.Reset()) {
    ReadManagerSettings();
    SettingsFile.Close();
  } else if (settings == Settings::kRequired) {
    throw kit::Refusal("Can't find the file TAVOMGR.CFG");
  }
  if (!OpenUserFile()) throw kit::Refusal("ERROR: File can not be opend");
}

DatabaseSession::~DatabaseSession() {
  try {
    UserFile.Close();
  } catch (const platform::IoError&) {
    // Every write has been synced and checked before; a reader has none.
  }
}

}  // namespace manager::commands
