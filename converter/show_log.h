#pragma once
// pbtavo --show-log [N]: the last N entries of PBTAVO.LOG (runs and undos),
// as UTF-8 for a terminal or a mail, without touching anything.

namespace converter {

inline constexpr int kShownLogEntries = 10;  // without N

// The exit status: 0 shown, 1 no log to show. The program path is set.
int ShowLog(int wanted);

}  // namespace converter
