#pragma once
// Locks on byte ranges of a file, as another program sharing the file takes
// them: open-file-description locks (fcntl F_OFD_SETLK), which belong to the
// open file rather than to the process, so two in one program conflict as
// they would between two programs, and closing some other descriptor of the
// same file never drops one. Each lock opens the file for itself and is
// given up when it is destroyed, or when its holder ends however it ends.

#include <cstdint>
#include <string>

#include "platform/file_name_lock.h"

namespace platform {

class RangeLock {
 public:
  RangeLock() = default;
  ~RangeLock();
  RangeLock(const RangeLock&) = delete;
  RangeLock& operator=(const RangeLock&) = delete;
  RangeLock(RangeLock&& other) noexcept;
  RangeLock& operator=(RangeLock&& other) noexcept;

  // Locks `length` bytes from `offset` of the file of DOS name `dosName`
  // (length 0: to the end of the file, wherever that moves), trying again
  // for up to `waitMilliseconds` while others hold a lock that conflicts.
  // Unsupported when the file cannot be opened or its file system keeps no
  // such locks. A lock held before is given up first.
  LockResult Lock(const std::string& dosName, std::int64_t offset, std::int64_t length,
                  LockMode mode, int waitMilliseconds);
  void Unlock();
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Many locks on ranges of one file through one open file, for a program that
// locks a record at a time all through a run: each lock and unlock is then
// one call, not an open and a close. The ranges it holds are one owner's: a
// second lock of a range it holds changes that lock's mode.
class RangeLocks {
 public:
  RangeLocks() = default;
  ~RangeLocks();
  RangeLocks(const RangeLocks&) = delete;
  RangeLocks& operator=(const RangeLocks&) = delete;

  // Opens the file of DOS name `dosName` for the locks to come (for
  // writing when `exclusive` ones are to be taken). False when it cannot be
  // opened.
  bool Open(const std::string& dosName, bool exclusive);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  // As RangeLock::Lock, on the open file.
  LockResult Lock(std::int64_t offset, std::int64_t length, LockMode mode, int waitMilliseconds);
  void Unlock(std::int64_t offset, std::int64_t length);

 private:
  int fd_ = -1;
};

}  // namespace platform
