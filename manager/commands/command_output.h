#pragma once
// Standard output of a verb, written in large pieces: a list of a million
// users must not cost a system call per row. A write that fails (a full
// disk, a closed pipe) is a failed run.

#include <string>
#include <string_view>

namespace manager::commands {

class CommandOutput {
 public:
  CommandOutput() { buffer_.reserve(kPiece + 4096); }
  ~CommandOutput();
  CommandOutput(const CommandOutput&) = delete;
  CommandOutput& operator=(const CommandOutput&) = delete;

  // What is added goes out once a piece is full, or at Finish.
  std::string& Buffer() { return buffer_; }
  void Add(std::string_view text) {
    buffer_ += text;
    if (buffer_.size() >= kPiece) WriteOut();
  }
  void MaybeWrite() {
    if (buffer_.size() >= kPiece) WriteOut();
  }
  // Everything out, or IoError 101 on "standard output".
  void Finish();

 private:
  static constexpr std::size_t kPiece = 1 << 20;
  void WriteOut();
  std::string buffer_;
};

// `text` as the whole of the file `path`, for its owner alone (mode 600),
// in one step: an interruption leaves the old file or the new one.
void WritePrivateFile(const std::string& path, std::string_view text);

// One line on standard output, at once.
void PrintLine(std::string_view line);

}  // namespace manager::commands
