/*
 * Takes file name locks one directory at a time and keeps them in held_, so they last as long as
 * the SiteLock object.
 */
#include "converter/site_lock.h"

#include "converter/dos_names.h"
#include "platform/paths.h"

namespace converter {

bool SiteLock::Hold(const std::string& fileInDirectory) {
  // Settings and user files may share one directory; the lock taken for the first then serves
  // both.
  for (const auto& lock : held_) {
    if (lock->Covers(fileInDirectory)) return true;
  }
  auto lock = std::make_unique<platform::FileNameLock>();
  switch (lock->Lock(fileInDirectory, mode_, 0)) {
    case platform::LockResult::Busy:
      return false;
    case platform::LockResult::Unsupported:
      return true;
    case platform::LockResult::Locked:
      break;
  }
  held_.push_back(std::move(lock));
  return true;
}

std::string SiteBusyLine(const std::string& what, const std::string& directory) {
  std::string shown = directory.empty() ? "the current directory" : platform::HostPath(directory);
  return "ERROR: another PBTAVO is converting this site (" + what + " in " + shown +
         "); try again later";
}

}  // namespace converter
