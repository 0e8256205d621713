#pragma once
// tavomgr --help and --version.

#include <optional>

namespace manager {

// The exit code when the arguments were --help, --version or an unknown
// "--" option; nothing when the manager is to run. Opens nothing.
std::optional<int> AnswerHelpOrVersion(int argc, char** argv);

}  // namespace manager
