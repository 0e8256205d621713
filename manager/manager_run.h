#pragma once
// The manager from start-up to its end: the unattended compile ("/C") or the
// interactive run with the desktop and the main menu.

#include <string>
#include <vector>

namespace manager {

struct RunResult {
  int exitCode = 0;
  // Rows of the last picture to keep on the terminal once full screen ends.
  int keepRows = 0;
};

// `arguments` without the program name.
RunResult RunManager(const std::vector<std::string>& arguments);

}  // namespace manager
