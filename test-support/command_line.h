#pragma once
// A command line read as main reads it: the words a user types, split at
// blanks, behind the program's name, and what the reader said of them.

#include <functional>
#include <optional>
#include <string>

namespace testsupport {

struct CommandLineHeard {
  std::optional<int> answered;  // nothing: the program is to run
  std::string out, err;
};

// `read` is given argc and argv of "program typed...".
CommandLineHeard ReadCommandLineOf(const std::string& program, const std::string& typed,
                                   const std::function<std::optional<int>(int, char**)>& read);

}  // namespace testsupport
