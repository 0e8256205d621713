#pragma once
// The manager from start-up to its end: the unattended compile ("/C") or the
// interactive run with the desktop and the main menu.

#include "manager/manager_help.h"
#include "platform/file_name_lock.h"
#include "platform/interactive_main.h"

namespace manager {

using RunResult = platform::InteractiveResult;

// One administrator at a time: the full-screen run and every verb that
// writes take the lock on USERS.TDB exclusively, refused at once while
// another administrator holds it, waiting a few seconds for readers. The
// compile and the reading verbs share it, and read on at once beside an
// administrator, UserFile reading steadily. False when it could not be had.
bool LockUserFile(platform::FileNameLock& lock, bool shared);
// The one line of that refusal.
inline constexpr char kDatabaseInUse[] =
    "ERROR: USERS.TDB is in use by another TAVOMGR or RA2TAVO; try again later";

RunResult RunManager(const ManagerCall& call);

}  // namespace manager
