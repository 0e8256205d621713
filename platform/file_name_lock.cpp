/*
 * Takes a lock by opening the directory of the mapped host path and polling a non-blocking flock
 * on that descriptor until a deadline. The open descriptor is the lock: it is stored only once
 * flock succeeds, and closing it releases the lock. A value of -1 means nothing is held, which
 * makes a repeated unlock harmless.
 */
#include "platform/file_name_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/paths.h"

namespace platform {
namespace {

std::string DirectoryOf(const std::string& hostPath) {
  // "a/b.db" gives "a", "/b.db" gives "/" and "b.db" gives ".".
  const std::size_t slash = hostPath.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return hostPath.substr(0, slash);
}

}  // namespace

FileNameLock::~FileNameLock() {
  Unlock();
}

LockResult FileNameLock::Lock(const std::string& dosName, LockMode mode, int waitMilliseconds) {
  Unlock();
  const std::string host = HostPath(dosName);
  if (host.empty()) return LockResult::Unsupported;
  // Close-on-exec: a child such as the print spooler must not keep the lock
  // alive after the program has ended.
  const int fd = open(DirectoryOf(host).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return LockResult::Unsupported;
  const int operation = (mode == LockMode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
  for (;;) {
    if (flock(fd, operation) == 0) {
      fd_ = fd;
      return LockResult::Locked;
    }
    // An interrupted attempt is repeated at once, without the sleep or the deadline check.
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      close(fd);
      return LockResult::Unsupported;
    }
    // Checked after an attempt, so a wait of 0 still tries once.
    if (std::chrono::steady_clock::now() >= deadline) {
      close(fd);
      return LockResult::Busy;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

bool FileNameLock::Covers(const std::string& dosName) const {
  if (fd_ < 0) return false;
  const std::string host = HostPath(dosName);
  struct stat held {
  }, named{};
  if (host.empty() || fstat(fd_, &held) != 0 || stat(DirectoryOf(host).c_str(), &named) != 0) {
    return false;
  }
  // Device and inode are compared, so another spelling or a symbolic link to the directory matches
  // too.
  return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

void FileNameLock::Unlock() {
  if (fd_ < 0) return;
  close(fd_);
  fd_ = -1;
}

}  // namespace platform
