#include "platform/file_operations.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/io_error.h"
#include "platform/record_file.h"

namespace platform {

namespace {
long OperationsUntilFailure = 0;
int PlannedError = kDiskWriteError;
long WritesUntilExit = -1;  // until the environment is read
}  // namespace

void ExitAtWriteCall(long n) {
  WritesUntilExit = n > 0 ? n : 0;
}

void FailFileOperationAfter(long n, int dosError) {
  OperationsUntilFailure = n > 0 ? n : 0;
  PlannedError = dosError;
}

namespace detail {

void CountFileOperation(const std::string& file) {
  if (OperationsUntilFailure == 0) return;
  if (--OperationsUntilFailure == 0) throw IoError(PlannedError, file);
}

void CountWriteCall() {
  if (WritesUntilExit < 0) {
    const char* n = std::getenv("TAVO_EXIT_AT_WRITE");
    WritesUntilExit = n == nullptr ? 0L : std::max(0L, std::strtol(n, nullptr, 10));
  }
  if (WritesUntilExit == 0) return;
  if (--WritesUntilExit == 0) _exit(kExitAtWriteStatus);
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
