#pragma once
// Site key tables written by the tests, in a directory of their own.

#include <filesystem>
#include <string>

#include "platform/text_file.h"
#include "test-support/temp_directory.h"

namespace kit::testing {

class KeyFileDirectory : public testsupport::TempDirectory {
 public:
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
};

}  // namespace kit::testing
