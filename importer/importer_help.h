#pragma once
// ra2tavo's command line: --help, --version and -q.

#include <optional>

namespace importer {

// The exit code when the arguments were --help, --version or an unknown
// option; nothing when the importer is to run, `quiet` when -q or --quiet
// was given. Opens nothing.
std::optional<int> ReadCommandLine(int argc, char** argv, bool& quiet);

}  // namespace importer
