#pragma once
// ra2tavo --help and --version.

#include <optional>

namespace importer {

// The exit code when the arguments were --help, --version or an unknown
// "--" option; nothing when the importer is to run. Opens nothing.
std::optional<int> AnswerHelpOrVersion(int argc, char** argv);

}  // namespace importer
