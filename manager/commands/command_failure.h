#pragma once
// How a verb says no: one line, and the exit code the programs give a
// usage error (2) or an expected failure (1). Nothing has been changed when
// one is thrown.

#include <stdexcept>
#include <string>

namespace manager::commands {

inline constexpr int kExpectedFailure = 1;
inline constexpr int kUsageError = 2;

class CommandFailure : public std::runtime_error {
 public:
  explicit CommandFailure(const std::string& line, int code = kExpectedFailure)
      : std::runtime_error(line), code_(code) {}
  int Code() const { return code_; }

 private:
  int code_;
};

// A value on the command line that can never be right.
inline CommandFailure UsageFailure(const std::string& line) {
  return CommandFailure(line, kUsageError);
}

}  // namespace manager::commands
