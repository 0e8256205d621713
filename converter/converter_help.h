#pragma once
// pbtavo --help and --version.

#include <optional>

namespace converter {

// The exit code when the arguments were --help, --version or an unknown
// "--" option; nothing when the converter is to run. Opens nothing.
std::optional<int> AnswerHelpOrVersion(int argc, char** argv);

}  // namespace converter
