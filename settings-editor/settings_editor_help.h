#pragma once
// pbtavocf --help and --version.

#include <optional>

namespace settings {

// The exit code when the arguments were --help, --version or an unknown
// "--" option; nothing when the editor is to run. Opens nothing.
std::optional<int> AnswerHelpOrVersion(int argc, char** argv);

}  // namespace settings
