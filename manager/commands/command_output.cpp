#include "manager/commands/command_output.h"

#include <cstdio>

#include "platform/io_error.h"
#include "platform/record_file.h"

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

void WritePrivateFile(const std::string& path, std::string_view text) {
  platform::FileReplacement file(path + "~", path, 1, platform::NewFileMode::kPrivate);
  file.File().WriteBlock({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  // Its passwords are for the user alone, whatever mode the name had before.
  file.Commit(/*keepOwnMode=*/true);
}

void PrintLine(std::string_view line) {
  CommandOutput out;
  out.Add(line);
  out.Add("\n");
  out.Finish();
}

}  // namespace manager::commands
