#pragma once
// Text files read line by line (LF or CRLF), written with CRLF as on DOS.

#include <cstdio>
#include <string>
#include <string_view>

namespace platform {

class TextFile {
 public:
  TextFile() = default;
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  void Assign(const std::string& dosName);
  const std::string& Name() const { return name_; }

  // Opens a regular file for reading (a link is judged by its target); false
  // when it cannot be opened or is a directory, a FIFO or a device, which is
  // never waited on.
  bool Reset();
  // Creates the file anew for writing: a stale file or symbolic link of the
  // name is removed first (never written through), anything else of the name
  // is refused. IoError on failure.
  void Rewrite();
  // Opens for appending a regular file that is there under the name itself:
  // false when it is missing or cannot be opened, and for a symbolic link, a
  // directory, a FIFO or a device (whose target or reader is never written to
  // or waited on).
  bool Append();
  // Creates the file for writing only when nothing of that name exists (a
  // dangling link included), in one step, with the given permission bits (a
  // secret gets 0600). False when the name is taken or it cannot be created.
  bool CreateNew(unsigned permissions);
  bool IsOpen() const { return file_ != nullptr; }

  // Next line without its line end, at most 255 bytes (the rest of a longer
  // line is dropped). False at the end of the file.
  bool ReadLine(std::string& line);
  // Whether the line ReadLine returned last was longer than 255 bytes.
  bool LastLineCut() const { return lastLineCut_; }
  bool Eof();

  void Write(std::string_view text);
  void WriteLine(std::string_view text);  // text + CR LF

  void Close();

 private:
  std::string name_;
  std::FILE* file_ = nullptr;
  bool writing_ = false;
  bool lastLineCut_ = false;
  std::string hostPath_;
  [[noreturn]] void Fail(int dosError) const;
  bool Adopt(int fd, const char* mode, bool writing);
  void RequireOpen(bool forWriting) const;
};

}  // namespace platform
