#pragma once
// pbtavocf's command line: --help and --version.

#include <optional>

namespace settings {

// The exit code when the arguments were --help, --version or an unknown
// option; nothing when the editor is to run. Opens nothing.
std::optional<int> ReadCommandLine(int argc, char** argv);

}  // namespace settings
