#pragma once
// The manager from start-up to its end: the unattended compile ("/C") or the
// interactive run with the desktop and the main menu.

#include <string>
#include <vector>

#include "platform/interactive_main.h"

namespace manager {

using RunResult = platform::InteractiveResult;

// `arguments` without the program name.
RunResult RunManager(const std::vector<std::string>& arguments);

}  // namespace manager
