#pragma once
// How every program says no. A refusal names the file it is about (none
// when it is about the command itself), the line of that file where there is
// one, and what is wrong with how to put it right; it reads as one line,
// "FILE line N: text", "FILE: text" or "text". It carries the exit code the
// program gives with it. Nothing has been changed when one is made: the
// programs refuse before they write.

#include <stdexcept>
#include <string>
#include <string_view>

namespace kit {

// An expected failure: a missing or damaged file, a user who is not there.
inline constexpr int kExitRefused = 1;
// A command line that can never be right.
inline constexpr int kExitUsage = 2;

class Refusal : public std::runtime_error {
 public:
  explicit Refusal(const std::string& text, int code = kExitRefused);
  Refusal(const std::string& file, int lineNumber, const std::string& text,
          int code = kExitRefused);

  const std::string& File() const { return file_; }
  int LineNumber() const { return lineNumber_; }
  int Code() const { return code_; }
  // The one line, behind the word a program puts in front of its refusals
  // ("ERROR: ", "tavokeys: ").
  std::string Said(std::string_view front = {}) const;

 private:
  std::string file_;
  int lineNumber_ = 0;
  int code_ = kExitRefused;
};

// A value typed or given that is not one of those allowed:
// "Security 99999 refused: 0..65535".
Refusal ValueRefusal(std::string_view what, std::string_view typed, std::string_view allowed,
                     int code = kExitRefused);

// Writes "PROGRAM: line" (the line alone for no program) on standard error
// and gives the refusal's exit code. What stands on standard output goes out
// first: a script that keeps the progress lines with the refusal sees them in
// the order they came. An empty line has been said already, in lines of its
// own: nothing more is written then.
int SayRefusal(std::string_view program, const Refusal& refusal);

}  // namespace kit
