#pragma once
// A copy of a file kept under a second name, such as the previous database
// kept before it is replaced, so that the last change can be taken back.

#include <string>

namespace platform {

// Keeps the bytes the file `dosName` holds now as `copyDosName` too, for its
// owner alone (mode 600: the file may hold secrets). The copy is written
// under `tempDosName`, synced and renamed into place, and the directory is
// synced: an interruption leaves the previous copy or the whole new one.
// Throws IoError when it fails, the temporary file removed.
void KeepPrivateCopy(const std::string& dosName, const std::string& copyDosName,
                     const std::string& tempDosName);

}  // namespace platform
