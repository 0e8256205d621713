#pragma once
// The shared test helpers under the names the platform's tests use.

#include <signal.h>
#include <sys/resource.h>

#include <string>

#include "test-support/temp_directory.h"

namespace platform::testing {

using testsupport::TempDirectory;

// While it lives, no file of this process grows beyond `bytes`: a write
// that would is refused as on a full disk, without needing a full file
// system (a device such as /dev/full is not a file the programs write).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &previous_);
    signal_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    (void)signal(SIGXFSZ, signal_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  void (*signal_)(int) = SIG_DFL;
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  testsupport::WriteFileBytes(path, bytes);
}

inline std::string ReadBytes(const std::string& path) {
  return testsupport::ReadFileBytes(path);
}

}  // namespace platform::testing
