#pragma once
// The line under each of the run's set-up refusals that says what was looked
// for, where, and what mends it. The refusals keep their own lines, which
// sites and their scripts know; a new site operator needs the second one.

#include <string>
#include <vector>

#include "platform/record_file.h"

namespace converter {

// Under "ERROR: Can not find PBTAVO.CFG".
std::string SettingsHint();
// Under "ERROR: SET PB is not defined in your AUTOEXEC.BAT".
std::string ProBoardHint();
// Under "ERROR: While trying opening one of ...": one line for each of
// `files` that did not open, with what to change.
std::vector<std::string> OpenHints(const std::vector<platform::RecordFile*>& files);
// Under "Incorrect PBTAVO database file".
std::string IncorrectDatabaseHint(const std::string& dosName);
// A USERS.TVO that ends inside its header: no compiled users file at all.
std::string NotCompiledLine(const std::string& dosName);

}  // namespace converter
