#pragma once
// The manager's program-wide state: the open database, the settings file, the
// day the run began and the texts of the build information.

#include "kit/keys.h"
#include "kit/text_dates.h"
#include "platform/record_file.h"
#include "platform/text_file.h"

namespace manager {

inline constexpr char kSettingsFileName[] = "TAVOMGR.CFG";

// USERS.TDB with the identity it had when this run last opened or wrote it.
// The importer's USERS.NEW may be moved in while the manager stands open; a
// file written from the old one must not go over it. Every opening and every
// write of the run's own renews the identity, or the next save would take
// its own last write for another program's.
class UserDatabaseFile : public platform::RecordFile {
 public:
  void RenewIdentity() { known_ = Identity(); }
  const platform::FileIdentity& KnownIdentity() const { return known_; }

 private:
  platform::FileIdentity known_;
};

// USERS.TDB, open from start-up to the end of the run. InsertUser and
// DeleteMarkedUsers replace the file and leave it open again.
extern UserDatabaseFile UserFile;
extern platform::TextFile SettingsFile;
// Today as taken once at start-up, however long the run lasts.
extern kit::PackedDate StartDate;
extern kit::BuildTexts Build;

}  // namespace manager
