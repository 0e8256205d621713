#pragma once
// One pass of PBTAVO: title, settings and site key, CONFIG.PRO, the six
// files, the check of USERS.TVO, memory, the name index, every user packet,
// the counts and the run log.

namespace converter {

// The run's messages for the failures it expects.
inline constexpr const char* kNoSettings = "ERROR: Can not find PBTAVO.CFG";
inline constexpr const char* kNoProBoard = "ERROR: SET PB is not defined in your AUTOEXEC.BAT";
inline constexpr const char* kCannotOpen =
    "ERROR: While trying opening one of Remote Access files, or PBTAVO database file";
inline constexpr const char* kIncorrectDatabase = "Incorrect PBTAVO database file";
inline constexpr const char* kNotEnoughMemory = " WORNING! Not enough memory ";
inline constexpr const char* kNoLogPath = "ERROR: LOG path does not exist";
// A journal left by a run that ended in the middle of a batch.
inline constexpr const char* kRolledBackLine =
    "The unfinished batch of an interrupted run was rolled back (PBTAVO.JNL)";
inline constexpr const char* kJournalMismatch =
    "ERROR: PBTAVO.JNL does not fit the user files it names; nothing was changed";

// Returns the exit code: 0 after a complete run, 1 after any of the messages
// above (a refused run must not look like success to a script). Run-time
// input/output errors leave as platform::IoError once the files are closed.
int RunConverter();

}  // namespace converter
