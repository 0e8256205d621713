#pragma once
// One pass of PBTAVO: title, settings and site key, CONFIG.PRO, the six
// files, the check of USERS.TVO, memory, the name index, every user packet,
// the counts and the run log.

#include "converter/run_options.h"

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

// A dry run that finds a journal left behind, which only a real run plays
// back.
inline constexpr const char* kLeftForARealRun =
    "ERROR: a pass cut short left its journal; a run that writes puts it right first";
inline constexpr const char* kUndoJournalMismatch =
    "ERROR: PBTAVO.UNJ does not fit the user files it names; nothing was changed";

// Returns the exit code: 0 after a complete run (even one whose log line
// could not be written: the work is done), 1 after any of the other messages
// above (a refused run must not look like success to a script), 100 for a
// USERS.TVO cut short or holding more users than it counts. Run-time
// input/output errors leave as platform::IoError once the files are closed.
int RunConverter();
// The same as a dry run (`options.dryRun`), which writes nothing and says
// what would happen; with `options.list` the users it would touch follow the
// final screen on standard output.
int RunConverter(const RunOptions& options);

}  // namespace converter
