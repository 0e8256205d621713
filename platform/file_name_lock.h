#pragma once
// Advisory locks that keep two programs from working on one file at the same
// time. The file itself cannot carry the lock: it is replaced by rename, and
// a lock on the old file is not seen by whoever opens the new one. So the lock
// (flock) is taken on the directory that holds the file, which stays the same
// through every replace: no lock file is left behind, and the lock goes with
// the process that holds it, however that ends (kill -9 included). It stands
// for every file of that directory that is locked this way.

#include <string>

namespace platform {

enum class LockMode { Shared, Exclusive };

enum class LockResult {
  Locked,
  Busy,  // others held it for the whole wait
  // The directory cannot be opened or its file system has no locks; the
  // caller goes on without one, as the programs did before there were locks.
  Unsupported,
};

// How long a program waits for another one to let go of a lock.
inline constexpr int kLockWaitMilliseconds = 5000;

class FileNameLock {
 public:
  FileNameLock() = default;
  ~FileNameLock();
  FileNameLock(const FileNameLock&) = delete;
  FileNameLock& operator=(const FileNameLock&) = delete;

  // Locks the DOS name `dosName` in `mode`, trying again for up to
  // `waitMilliseconds` while others hold it. A lock held before is given up
  // first.
  LockResult Lock(const std::string& dosName, LockMode mode, int waitMilliseconds);
  void Unlock();
  bool Held() const { return fd_ >= 0; }
  // Whether the lock held is on the directory that holds `dosName` (under
  // whatever name): a process that locked it once must not lock it again, as
  // its second lock would wait for its first.
  bool Covers(const std::string& dosName) const;

 private:
  int fd_ = -1;
};

}  // namespace platform
