#include "platform/range_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>

#include "platform/paths.h"

namespace platform {

RangeLock::~RangeLock() {
  Unlock();
}

RangeLock::RangeLock(RangeLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

RangeLock& RangeLock::operator=(RangeLock&& other) noexcept {
  if (this != &other) {
    Unlock();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

LockResult RangeLock::Lock(const std::string& dosName, std::int64_t offset, std::int64_t length,
                           LockMode mode, int waitMilliseconds) {
  Unlock();
  const std::string host = HostPath(dosName);
  if (host.empty()) return LockResult::Unsupported;
  // A write lock needs the file open for writing; close-on-exec keeps a
  // child from holding it past the program's end.
  const int flags = (mode == LockMode::Exclusive ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY;
  const int fd = open(host.c_str(), flags);
  if (fd < 0) return LockResult::Unsupported;
  struct flock range {};
  range.l_type = mode == LockMode::Exclusive ? F_WRLCK : F_RDLCK;
  range.l_whence = SEEK_SET;
  range.l_start = offset;
  range.l_len = length;
  range.l_pid = 0;  // the call requires it for this kind of lock
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
  for (;;) {
    if (fcntl(fd, F_OFD_SETLK, &range) == 0) {
      fd_ = fd;
      return LockResult::Locked;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EACCES) {
      close(fd);
      return LockResult::Unsupported;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      close(fd);
      return LockResult::Busy;
    }
    // The other side retries at this pace too, and never holds one long.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void RangeLock::Unlock() {
  if (fd_ < 0) return;
  close(fd_);
  fd_ = -1;
}

}  // namespace platform
