#include "platform/file_operations.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>

#include "platform/io_error.h"
#include "platform/record_file.h"

namespace platform {

namespace {
// Atomic: the compile reads its database on one thread while it writes on
// another, and each operation of either counts.
std::atomic<long> OperationsUntilFailure = 0;
std::atomic<int> PlannedError = kDiskWriteError;
}  // namespace

void FailFileOperationAfter(long n, int dosError) {
  PlannedError = dosError;
  OperationsUntilFailure = n > 0 ? n : 0;
}

namespace detail {

void CountFileOperation(const std::string& file) {
  long left = OperationsUntilFailure.load();
  while (left > 0) {
    if (OperationsUntilFailure.compare_exchange_weak(left, left - 1)) {
      if (left == 1) throw IoError(PlannedError, file);
      return;
    }
  }
}

int OpenErrorCode(const std::string& hostPath, int err) {
  if (hostPath.empty()) return kInvalidDrive;
  if (err == ENOENT) {
    std::size_t slash = hostPath.find_last_of('/');
    if (slash != std::string::npos && slash > 0) {
      struct stat st;
      std::string parent = hostPath.substr(0, slash);
      if (stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kPathNotFound;
    }
    return kFileNotFound;
  }
  return DosErrorFromErrno(err);
}

int TransferErrorCode(int err, bool writing) {
  int code = DosErrorFromErrno(err);
  if (code == kAccessDenied || code == kDiskReadError || code == kDiskWriteError) {
    return writing ? kDiskWriteError : kDiskReadError;
  }
  return code;
}

std::string ReportName(const std::string& dosName, const std::string& hostPath) {
  return hostPath.empty() ? dosName : hostPath;
}

}  // namespace detail
}  // namespace platform
