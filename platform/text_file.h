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
  bool IsOpen() const { return file_ != nullptr; }

  // Next line without its line end, at most 255 bytes (the rest of a longer
  // line is dropped). False at the end of the file.
  bool ReadLine(std::string& line);
  bool Eof();

  void Write(std::string_view text);
  void WriteLine(std::string_view text);  // text + CR LF

  void Close();

 private:
  std::string name_;
  std::FILE* file_ = nullptr;
  bool writing_ = false;
};

}  // namespace platform
