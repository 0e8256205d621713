/*
 * Checks byte-range locks on a file: which ranges and modes shut each other out, when a waiting
 * request is granted, and what gives a range back. A range is taken by one holder, and the result
 * of a second request on the same path shows whether the two meet. Requests with 0 as their last
 * argument expect Busy where the range is taken. One test puts the holder in a child process, so
 * that its exit ends the lock.
 */
#include "platform/range_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "test-support/temp_directory.h"

namespace platform {
namespace {

using testsupport::TempDirectory;
using testsupport::WriteFileBytes;

// Two locks of one process are two open files: they meet as two programs do.
TEST(RangeLock, OverlappingRangesConflictAsTheirModesSay) {
  TempDirectory dir;
  const std::string name = dir / "user.tab";
  WriteFileBytes(name, std::string(3000, '\t'));
  // The held range is locked first, then the wanted one. A range covers its start up to, but not
  // including, start plus length: 1000+1000 ends at byte 1999, so a request at 1999 meets it,
  // while 0+1000 ends at 999 and leaves 1000 free.
  struct Case {
    std::int64_t heldAt, heldLength;
    LockMode held;
    std::int64_t wantedAt, wantedLength;
    LockMode wanted;
    LockResult result;
  } cases[] = {
      {0, 1000, LockMode::Exclusive, 1000, 1000, LockMode::Exclusive, LockResult::Locked},
      {1000, 1000, LockMode::Exclusive, 1999, 1000, LockMode::Shared, LockResult::Busy},
      {1000, 1000, LockMode::Shared, 1000, 1000, LockMode::Shared, LockResult::Locked},
      {1000, 1000, LockMode::Shared, 1000, 1000, LockMode::Exclusive, LockResult::Busy},
      // Length 0 runs to the end of the file and past it, as for a whole file.
      {0, 0, LockMode::Exclusive, 2999, 1, LockMode::Shared, LockResult::Busy},
      {0, 0, LockMode::Exclusive, 5000, 1000, LockMode::Exclusive, LockResult::Busy},
      {2000, 1000, LockMode::Exclusive, 0, 0, LockMode::Shared, LockResult::Busy},
  };
  for (const Case& c : cases) {
    // Made anew for each case, so that nothing stays locked between cases: the first ends with
    // other holding 1000+1000 exclusively, the range the second case's holder needs.
    RangeLock holder, other;
    ASSERT_EQ(holder.Lock(name, c.heldAt, c.heldLength, c.held, 0), LockResult::Locked);
    EXPECT_EQ(other.Lock(name, c.wantedAt, c.wantedLength, c.wanted, 0), c.result)
        << c.heldAt << "+" << c.heldLength << " then " << c.wantedAt << "+" << c.wantedLength;
    EXPECT_EQ(other.Held(), c.result == LockResult::Locked);
  }
}

TEST(RangeLock, WaitsForAnotherProgramAndTakesTheRangeWhenItEnds) {
  TempDirectory dir;
  const std::string name = dir / "user.tab";
  WriteFileBytes(name, std::string(2000, '\t'));
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child leaves through _exit on each path, which runs no destructors: its copy of dir is not
  // torn down under the parent.
  if (child == 0) {
    RangeLock held;
    if (held.Lock(name, 1000, 1000, LockMode::Exclusive, 0) != LockResult::Locked) _exit(1);
    (void)!write(ready[1], "x", 1);
    usleep(300 * 1000);
    _exit(0);  // the lock goes with the process
  }
  char byte = 0;
  // Blocks until the child has its range; without this the parent could ask first and find it
  // free.
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  RangeLock other;
  EXPECT_EQ(other.Lock(name, 1000, 1000, LockMode::Shared, 0), LockResult::Busy);
  EXPECT_EQ(other.Lock(name, 0, 1000, LockMode::Exclusive, 0), LockResult::Locked);
  const auto start = std::chrono::steady_clock::now();
  // The child holds on for about 300 ms, so a grant within five seconds shows that the wait ended
  // with the release.
  EXPECT_EQ(other.Lock(name, 1000, 1000, LockMode::Exclusive, 10000), LockResult::Locked);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  close(ready[0]);
  close(ready[1]);
}

// One open file for many ranges: unlocking one frees that one alone, a second
// lock of a held range changes its mode, and closing frees them all.
TEST(RangeLocks, ManyRangesThroughOneOpenFile) {
  TempDirectory dir;
  const std::string name = dir / "user.tab";
  WriteFileBytes(name, std::string(3000, '\t'));
  RangeLocks locks;
  ASSERT_TRUE(locks.Open(name, true));
  ASSERT_EQ(locks.Lock(0, 1000, LockMode::Exclusive, 0), LockResult::Locked);
  ASSERT_EQ(locks.Lock(1000, 1000, LockMode::Exclusive, 0), LockResult::Locked);
  RangeLock other;
  EXPECT_EQ(other.Lock(name, 0, 1000, LockMode::Shared, 0), LockResult::Busy);
  locks.Unlock(0, 1000);
  EXPECT_EQ(other.Lock(name, 0, 1000, LockMode::Shared, 0), LockResult::Locked);
  EXPECT_EQ(other.Lock(name, 1000, 1000, LockMode::Shared, 0), LockResult::Busy);
  // From exclusive to shared without an unlock between: other may now share the range but still
  // not have it alone.
  ASSERT_EQ(locks.Lock(1000, 1000, LockMode::Shared, 0), LockResult::Locked);
  EXPECT_EQ(other.Lock(name, 1000, 1000, LockMode::Shared, 0), LockResult::Locked);
  EXPECT_EQ(other.Lock(name, 1000, 1000, LockMode::Exclusive, 0), LockResult::Busy);
  // A shared lock left in other on 0+1000 would make the exclusive request below Busy.
  other.Unlock();
  EXPECT_EQ(locks.Lock(0, 1000, LockMode::Exclusive, 0), LockResult::Locked);
  locks.Close();
  // Length 0 takes in both ranges, so one left locked would show here.
  EXPECT_EQ(other.Lock(name, 0, 0, LockMode::Exclusive, 0), LockResult::Locked);
  EXPECT_FALSE(locks.Open(dir / "missing", false));
  EXPECT_EQ(locks.Lock(0, 1, LockMode::Shared, 0), LockResult::Unsupported);
}

TEST(RangeLock, AMissingFileIsNoLock) {
  TempDirectory dir;
  RangeLock lock;
  EXPECT_EQ(lock.Lock(dir / "name.dat", 0, 0, LockMode::Shared, 0), LockResult::Unsupported);
  EXPECT_FALSE(lock.Held());
}

}  // namespace
}  // namespace platform
