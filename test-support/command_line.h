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

// What a program's reader (argc, argv, the call it fills) heard and filled.
template <typename Call>
struct CallHeard {
  CommandLineHeard heard;
  Call call{};
};

template <typename Call, typename Reader>
CallHeard<Call> ReadCallOf(const std::string& program, const std::string& typed, Reader reader) {
  CallHeard<Call> read;
  read.heard = ReadCommandLineOf(program, typed, [&read, &reader](int argc, char** argv) {
    return reader(argc, argv, read.call);
  });
  return read;
}

}  // namespace testsupport
