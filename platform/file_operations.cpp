/*
 * Opens and creates host files after checking what kind of entry the name is, turns errno values
 * into DOS error codes, and carries out planned failures, signals and exits. The planning
 * functions set counters shared by the whole process, which the two counting functions take down
 * by one per call; at 0 nothing is planned. The open functions answer -1 with errno set, and the
 * caller passes that errno on to get the DOS code.
 */
#include "platform/file_operations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "platform/io_error.h"
#include "platform/record_file.h"

namespace platform {

namespace {
// Atomic: the compile reads its database on one thread while it writes on
// another, and each operation of either counts.
std::atomic<long> OperationsUntilFailure = 0;
std::atomic<int> PlannedError = kDiskWriteError;
long WritesUntilExit = -1;  // until the environment is read
std::atomic<long> WritesUntilSignal = 0;
std::atomic<int> PlannedSignal = 0;
}  // namespace

void RaiseAtWriteCall(long n, int signal) {
  // The signal is stored before the count, so a thread that sees the new count also finds its
  // signal.
  PlannedSignal = signal;
  WritesUntilSignal = n > 0 ? n : 0;
}

void ExitAtWriteCall(long n) {
  WritesUntilExit = n > 0 ? n : 0;
}

void FailFileOperationAfter(long n, int dosError) {
  PlannedError = dosError;
  OperationsUntilFailure = n > 0 ? n : 0;
}

namespace detail {

void CountFileOperation(const std::string& file) {
  long left = OperationsUntilFailure.load();
  while (left > 0) {
    // A failed exchange reloads `left`, so two threads never take the same count. With n = 2 the
    // first call goes from 2 to 1 and returns, the second goes from 1 to 0 and throws, and later
    // calls pass.
    if (OperationsUntilFailure.compare_exchange_weak(left, left - 1)) {
      if (left == 1) throw IoError(PlannedError, file);
      return;
    }
  }
}

int OpenRegularFile(const std::string& hostPath, int flags, struct stat& status) {
  // Looked at before it is opened, so that a device is not even opened; the
  // status of the open descriptor is what counts.
  struct stat named;
  const bool follow = (flags & O_NOFOLLOW) == 0;
  if ((follow ? stat(hostPath.c_str(), &named) : lstat(hostPath.c_str(), &named)) != 0) return -1;
  if (!S_ISREG(named.st_mode)) {
    errno = S_ISLNK(named.st_mode) ? ELOOP : EACCES;
    return -1;
  }
  // The name may have come to mean a FIFO or a terminal since the check above: the flags keep the
  // open from waiting or gaining a controlling terminal.
  int fd = open(hostPath.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    errno = EACCES;
    return -1;
  }
  const int fileFlags = fcntl(fd, F_GETFL);
  if (fileFlags < 0 || fcntl(fd, F_SETFL, fileFlags & ~O_NONBLOCK) != 0) {
    // close may overwrite errno, so the cause is saved across it.
    const int err = errno;
    close(fd);
    errno = err;
    return -1;
  }
  return fd;
}

int CreateFresh(const std::string& hostPath, unsigned permissions) {
  struct stat named;
  if (lstat(hostPath.c_str(), &named) == 0) {
    if (S_ISDIR(named.st_mode)) {
      errno = EISDIR;
      return -1;
    }
    if (!S_ISREG(named.st_mode) && !S_ISLNK(named.st_mode)) {
      errno = EACCES;
      return -1;
    }
    // ENOENT means the entry went away by itself, which is just as good.
    if (unlink(hostPath.c_str()) != 0 && errno != ENOENT) return -1;
  }
  // O_EXCL makes this fail if the name has reappeared since the unlink. The umask still applies to
  // `permissions`.
  return open(hostPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions);
}

void CountWriteCall() {
  if (WritesUntilSignal.load() > 0 && --WritesUntilSignal == 0) (void)raise(PlannedSignal);
  if (WritesUntilExit < 0) {
    const char* n = std::getenv("TAVO_EXIT_AT_WRITE");
    // Read once, at the first counted call, unless ExitAtWriteCall came earlier. An unset,
    // negative or non-numeric value becomes 0, no planned exit.
    WritesUntilExit = n == nullptr ? 0L : std::max(0L, std::strtol(n, nullptr, 10));
  }
  if (WritesUntilExit == 0) return;
  // _exit runs no destructors and flushes no stdio buffers.
  if (--WritesUntilExit == 0) _exit(kExitAtWriteStatus);
}

int OpenErrorCode(const std::string& hostPath, int err) {
  if (hostPath.empty()) return kInvalidDrive;
  if (err == ENOENT) {
    std::size_t slash = hostPath.find_last_of('/');
    // A bare name, or one directly under the root, has no parent worth checking, so it is the file
    // that is missing.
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
  // EIO while writing becomes 101 rather than 100, whereas EBADF keeps its own code 6.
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
