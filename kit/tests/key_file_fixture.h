#pragma once
// Site key tables written by the tests, in a directory of their own.

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/text_file.h"

namespace kit::testing {

class KeyFileDirectory {
 public:
  KeyFileDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavo-keys-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~KeyFileDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  KeyFileDirectory(const KeyFileDirectory&) = delete;
  KeyFileDirectory& operator=(const KeyFileDirectory&) = delete;

  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& Path() const { return path_; }

  // Writes `content` as it stands into a new file with exactly `permissions`.
  std::string Write(const std::string& name, const std::string& content,
                    unsigned permissions = 0600) const {
    std::string path = *this / name;
    std::filesystem::remove(path);
    platform::TextFile file;
    file.Assign(path);
    file.CreateNew(permissions);
    file.Write(content);
    file.Close();
    return path;
  }

 private:
  std::string path_;
};

}  // namespace kit::testing
