#pragma once
// What a run says when its work is done but PBTAVO.LOG could not be
// appended to: where it looked, and that the work itself is complete, so
// that nobody runs it again to be safe.

#include <string>

namespace converter {

// `logPath` as PBTAVO.CFG has it (empty: the current directory), `work`
// "conversion", "undo" or "mend". Both lines on the screen: the first is
// the usual line, in red; the second, in the warning colour, that the work
// is complete.
void SayLogNotWritten(const std::string& logPath, const std::string& work);

}  // namespace converter
