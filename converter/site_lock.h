#pragma once
// One converter at a time at a site. A run (and an index rebuild) holds the
// directory of PBTAVO.CFG, where its journal lives, and the directory of the
// user files it writes, from before it looks at a journal until it ends: a
// journal it finds is then truly left behind by a run that is gone, and no
// two runs ever write the same user files. Two sites may share their user
// files, so both directories are held. A second run refuses at once instead
// of waiting: a timer that fires during a run by hand has nothing to do that
// the run under way does not already do.

#include <memory>
#include <string>
#include <vector>

#include "platform/file_name_lock.h"

namespace converter {

class SiteLock {
 public:
  // A dry run holds the site shared: it never reads a base in the middle of
  // a run, and several may look at once.
  explicit SiteLock(platform::LockMode mode = platform::LockMode::Exclusive) : mode_(mode) {}

  // Holds the directory of the DOS name `fileInDirectory` for the rest of
  // the run, unless a lock already held stands for it. False when another
  // run holds it; a directory whose file system has no locks is taken as
  // held, as the programs ran before there were locks.
  bool Hold(const std::string& fileInDirectory);

 private:
  platform::LockMode mode_;
  std::vector<std::unique_ptr<platform::FileNameLock>> held_;
};

// The line of a run refused by SiteLock::Hold: `what` is "settings" or
// "user files", `directory` the DOS directory it could not hold.
std::string SiteBusyLine(const std::string& what, const std::string& directory);

}  // namespace converter
