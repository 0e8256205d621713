#include "manager/commands/command_output.h"

#include <cstdio>

#include "platform/io_error.h"

namespace manager::commands {
namespace {

constexpr char kStandardOutput[] = "standard output";

}  // namespace

CommandOutput::~CommandOutput() {
  // A run that ends by a refusal says so on its own; what it had written
  // still goes out.
  if (!buffer_.empty()) (void)std::fwrite(buffer_.data(), 1, buffer_.size(), stdout);
}

void CommandOutput::WriteOut() {
  if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), stdout) != buffer_.size())
    throw platform::IoError(platform::kDiskWriteError, kStandardOutput);
  buffer_.clear();
}

void CommandOutput::Finish() {
  WriteOut();
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0)
    throw platform::IoError(platform::kDiskWriteError, kStandardOutput);
}

void PrintLine(std::string_view line) {
  CommandOutput out;
  out.Add(line);
  out.Add("\n");
  out.Finish();
}

}  // namespace manager::commands
