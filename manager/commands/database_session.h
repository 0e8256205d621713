#pragma once
// What a verb does before it reads or writes: the kit and the start date as
// the manager's start sets them, the lock on USERS.TDB (shared for a reader,
// exclusive for a writer), USERS.TDB open as UserFile (created empty when
// there is none, as the screens do) and TAVOMGR.CFG read. All of it is given
// back when the session ends.

#include "platform/file_name_lock.h"

namespace manager::commands {

enum class Access { kRead, kWrite };
enum class Settings {
  kIfPresent,  // defaults when TAVOMGR.CFG is missing
  kRequired,   // refused without it, as the full-screen run is
};

class DatabaseSession {
 public:
  DatabaseSession(Access access, Settings settings);
  ~DatabaseSession();
  DatabaseSession(const DatabaseSession&) = delete;
  DatabaseSession& operator=(const DatabaseSession&) = delete;

 private:
  platform::FileNameLock lock_;
};

// The kit as a program start leaves it, with the day the run began.
void StartCommand();

}  // namespace manager::commands
