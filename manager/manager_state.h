#pragma once
// The manager's program-wide state: the open database, the settings file, the
// day the run began and the texts of the build information.

#include "kit/keys.h"
#include "kit/text_dates.h"
#include "platform/record_file.h"
#include "platform/text_file.h"

namespace manager {

inline constexpr char kSettingsFileName[] = "TAVOMGR.CFG";

// USERS.TDB, open from start-up to the end of the run. InsertUser and
// DeleteMarkedUsers replace the file and leave it open again.
extern platform::RecordFile UserFile;
extern platform::TextFile SettingsFile;
// Today as taken once at start-up, however long the run lasts.
extern kit::PackedDate StartDate;
extern kit::BuildTexts Build;

}  // namespace manager
