#pragma once
// PBTAVO.LOG: six CP437 lines appended after every complete conversion (one
// more when it mended the BBS's year overflow).

#include <string>
#include <vector>

#include "converter/convert_user.h"
#include "platform/system.h"

namespace converter {

// LogPath + "\PBTAVO.LOG", or PBTAVO.LOG in the current directory.
std::string RunLogName(const std::string& logPath);

// The entry for a run that ended at `now`, without line ends.
std::vector<std::string> RunLogLines(const ConversionCounts& counts, const platform::DateTime& now);

// False when the log can neither be opened nor created (its directory is
// missing); a failing write throws IoError.
bool WriteRunLog(const std::string& logPath, const ConversionCounts& counts,
                 const platform::DateTime& now);

// The entry of an undo at `now`: one line that says what was undone, and the
// empty line that ends every entry.
std::vector<std::string> UndoLogLines(const std::string& undone, const platform::DateTime& now);
// The entry of pbtavo --mend-only that mended `mended` users.
std::vector<std::string> MendLogLines(std::int32_t mended, const platform::DateTime& now);

// The entry of a fetch's warning at `now`, as that of an undo.
std::vector<std::string> FetchLogLines(const std::string& warning, const platform::DateTime& now);
// As WriteRunLog, for any entry.
bool AppendToRunLog(const std::string& logPath, const std::vector<std::string>& lines);

// The entry appended once a pass's work is committed: a log that cannot be
// written is no failure of the work, which is done and stays undoable, so
// the pass says it in one line (the usual line for a missing LOG path, a
// warning for a write that fails, a full disk say) and still ends well.
// `work` names it ("conversion", "undo", "mend") in the line that says it is
// complete.
void LogCommittedWork(const std::string& logPath, const std::vector<std::string>& lines,
                      const std::string& work);

}  // namespace converter
