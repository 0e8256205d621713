#pragma once
// What the run time did around a full-screen program (the manager, the
// settings editor): the console is started, the terminal is given back on
// every way out, a program that cannot get a usable terminal says so in one
// line, and a run-time error becomes its one-line report and its exit code.

#include <functional>
#include <string_view>

namespace platform {

struct InteractiveResult {
  int exitCode = 0;
  // Rows of the last picture to keep on the terminal once full screen ends.
  int keepRows = 0;
};

// `name` prefixes the line of an unexpected failure ("TAVOMGR: ...");
// `needsTerminalLine` is the whole line shown when there is no terminal at all.
int RunInteractiveMain(std::string_view name, std::string_view needsTerminalLine, int argc,
                       char** argv, const std::function<InteractiveResult()>& run);

}  // namespace platform
