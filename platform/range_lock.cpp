/*
 * Takes byte-range locks by asking fcntl without blocking, again and again until a deadline. Both
 * classes share one helper that opens the file and one that does the asking. They differ in
 * release: RangeLock closes its descriptor, while RangeLocks can unlock a range and keep the file
 * open.
 */
#include "platform/range_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>

#include "platform/paths.h"

namespace platform {
namespace {

// The deadline is tested only after a failed try, so a wait of 0 still tries once. With 50, tries
// fall at about 0, 20, 40 and 60 ms, and the last one returns Busy.
LockResult LockRange(int fd, std::int64_t offset, std::int64_t length, LockMode mode,
                     int waitMilliseconds) {
  struct flock range {};
  range.l_type = mode == LockMode::Exclusive ? F_WRLCK : F_RDLCK;
  range.l_whence = SEEK_SET;
  range.l_start = offset;
  range.l_len = length;
  range.l_pid = 0;  // the call requires it for this kind of lock
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
  for (;;) {
    if (fcntl(fd, F_OFD_SETLK, &range) == 0) return LockResult::Locked;
    if (errno == EINTR) continue;
    // These two codes mean a conflicting lock; any other error ends the wait at once.
    if (errno != EAGAIN && errno != EACCES) return LockResult::Unsupported;
    if (std::chrono::steady_clock::now() >= deadline) return LockResult::Busy;
    // The other side retries at this pace too, and never holds one long.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

int OpenForLocks(const std::string& dosName, bool exclusive) {
  const std::string host = HostPath(dosName);
  if (host.empty()) return -1;
  // A write lock needs the file open for writing; close-on-exec keeps a
  // child from holding it past the program's end.
  return open(host.c_str(), (exclusive ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY);
}

}  // namespace

RangeLock::~RangeLock() {
  Unlock();
}

// The source is left at -1, so its destructor does not close the descriptor taken over here.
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
  // The old lock belongs to another open file, so keeping it could make the new request conflict
  // with it.
  Unlock();
  const int fd = OpenForLocks(dosName, mode == LockMode::Exclusive);
  if (fd < 0) return LockResult::Unsupported;
  const LockResult result = LockRange(fd, offset, length, mode, waitMilliseconds);
  if (result == LockResult::Locked) {
    fd_ = fd;
  } else {
    close(fd);
  }
  return result;
}

void RangeLock::Unlock() {
  if (fd_ < 0) return;
  // Closing gives up the lock, so no range has to be remembered.
  close(fd_);
  fd_ = -1;
}

RangeLocks::~RangeLocks() {
  Close();
}

bool RangeLocks::Open(const std::string& dosName, bool exclusive) {
  // Reopening gives up every range locked through the earlier descriptor.
  Close();
  fd_ = OpenForLocks(dosName, exclusive);
  return fd_ >= 0;
}

void RangeLocks::Close() {
  if (fd_ < 0) return;
  close(fd_);
  fd_ = -1;
}

LockResult RangeLocks::Lock(std::int64_t offset, std::int64_t length, LockMode mode,
                            int waitMilliseconds) {
  if (fd_ < 0) return LockResult::Unsupported;
  // An Exclusive request on a file opened with `exclusive` false fails with EBADF, which comes
  // back as Unsupported.
  return LockRange(fd_, offset, length, mode, waitMilliseconds);
}

// The range need not match an earlier lock: with bytes 0-99 locked, unlocking 40-59 leaves 0-39
// and 60-99 held.
void RangeLocks::Unlock(std::int64_t offset, std::int64_t length) {
  if (fd_ < 0) return;
  struct flock range {};
  range.l_type = F_UNLCK;
  range.l_whence = SEEK_SET;
  range.l_start = offset;
  range.l_len = length;
  range.l_pid = 0;
  while (fcntl(fd_, F_OFD_SETLK, &range) != 0 && errno == EINTR) {
  }
}

}  // namespace platform
