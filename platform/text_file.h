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

  bool Reset();    // open for reading; false when it cannot be opened
  void Rewrite();  // create or truncate for writing; IoError on failure
  bool Append();   // open for appending; false when it cannot be opened
  // Creates the file for writing only when no file of that name exists, in
  // one step, with the given permission bits (a secret gets 0600). False when
  // it exists or cannot be created.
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
  void RequireOpen(bool forWriting) const;
};

}  // namespace platform
