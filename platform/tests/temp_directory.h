#pragma once
// The shared test helpers under the names the platform's tests use.

#include <string>

#include "test-support/temp_directory.h"

namespace platform::testing {

using testsupport::TempDirectory;

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  testsupport::WriteFileBytes(path, bytes);
}

inline std::string ReadBytes(const std::string& path) {
  return testsupport::ReadFileBytes(path);
}

}  // namespace platform::testing
