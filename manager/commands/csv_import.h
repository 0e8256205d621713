#pragma once
// tavomgr add --from-csv: every row of a CSV file a new user, all in one
// replacement of USERS.TDB, or none of them. The header row names the
// columns with the field names of `list`: name (required), subdate,
// security, level, action, sysop, site; action_name and last_update, which
// `list` writes too, are passed over. An empty or missing value is what
// `add` gives.

#include <string>

#include "manager/commands/csv_reader.h"

namespace manager::commands {

struct CsvImport {
  std::string path;
  bool letters = true;  // each new user's passwords letter, its file name printed
  CsvEncoding encoding = CsvEncoding::kUtf8;
  // Letters code page 437 lacks in their nearest form, each such name told
  // on standard error.
  bool transliterate = false;
};

// Every bad row is reported on standard error with its line number, and
// then nothing is written (exit 1). Written, the count of new users ends
// the run on standard error.
int ImportCsv(const CsvImport& import);

}  // namespace manager::commands
