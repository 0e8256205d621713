#pragma once
// tavomgr add --from-csv: every row of a CSV file a new user, all in one
// replacement of USERS.TDB, or none of them. The header row names the
// columns with the field names of `list`: name (required), subdate,
// security, level, action, sysop, site; action_name and last_update, which
// `list` writes too, are passed over. An empty or missing value is what
// `add` gives.

#include <string>

namespace manager::commands {

// Every bad row is reported on standard error with its line number, and
// then nothing is written (exit 1). `letters`: each new user's passwords
// letter, its file name printed.
int ImportCsv(const std::string& path, bool letters);

}  // namespace manager::commands
