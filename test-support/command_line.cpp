/*
 * Turns a typed line into argc and argv, calls the reader with them and keeps its answer beside
 * what it wrote to the two output streams.
 */
#include "test-support/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace testsupport {

CommandLineHeard ReadCommandLineOf(const std::string& program, const std::string& typed,
                                   const std::function<std::optional<int>(int, char**)>& read) {
  std::vector<std::string> words = {program};
  std::istringstream split(typed);
  for (std::string word; split >> word;) words.push_back(word);
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  // The pointers lead into the strings of `words`, which must not grow or change from here on.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  CommandLineHeard heard;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  heard.answered = read(static_cast<int>(words.size()), argv.data());
  heard.out = ::testing::internal::GetCapturedStdout();
  heard.err = ::testing::internal::GetCapturedStderr();
  return heard;
}

}  // namespace testsupport
