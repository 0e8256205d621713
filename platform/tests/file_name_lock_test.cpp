#include "platform/file_name_lock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/record_file.h"
#include "test-support/temp_directory.h"

namespace platform {
namespace {

using testsupport::TempDirectory;
using testsupport::WriteFileBytes;

// Each FileNameLock opens the directory anew, so two of them in one process
// meet each other as the locks of two programs do.
TEST(FileNameLock, SharedLocksGoTogetherAndAnExclusiveOneGoesAlone) {
  TempDirectory dir;
  const std::string name = dir / "USERS.TDB";
  struct Case {
    LockMode held, wanted;
    LockResult result;
  } cases[] = {
      {LockMode::Shared, LockMode::Shared, LockResult::Locked},
      {LockMode::Shared, LockMode::Exclusive, LockResult::Busy},
      {LockMode::Exclusive, LockMode::Shared, LockResult::Busy},
      {LockMode::Exclusive, LockMode::Exclusive, LockResult::Busy},
  };
  for (const Case& c : cases) {
    FileNameLock holder, other;
    ASSERT_EQ(holder.Lock(name, c.held, 0), LockResult::Locked);
    EXPECT_EQ(other.Lock(name, c.wanted, 0), c.result) << int(c.held) << " then " << int(c.wanted);
    EXPECT_EQ(other.Held(), c.result == LockResult::Locked);
  }
}

TEST(FileNameLock, FreeAgainWhenTheHolderUnlocksOrIsGone) {
  TempDirectory dir;
  const std::string name = dir / "USERS.TDB";
  FileNameLock other;
  {
    FileNameLock holder;
    ASSERT_EQ(holder.Lock(name, LockMode::Exclusive, 0), LockResult::Locked);
    holder.Unlock();
    EXPECT_FALSE(holder.Held());
    ASSERT_EQ(other.Lock(name, LockMode::Exclusive, 0), LockResult::Locked);
    EXPECT_EQ(holder.Lock(name, LockMode::Shared, 0), LockResult::Busy);
    other.Unlock();
    ASSERT_EQ(holder.Lock(name, LockMode::Exclusive, 0), LockResult::Locked);
  }
  EXPECT_EQ(other.Lock(name, LockMode::Exclusive, 0), LockResult::Locked);
}

// The database is replaced by rename at every insert and delete; a lock on
// the file itself would be gone after the first one.
TEST(FileNameLock, HoldsThroughTheFileBeingReplacedAndLeavesNoFile) {
  TempDirectory dir;
  const std::string name = dir / "USERS.TDB";
  WriteFileBytes(name, "old");
  FileNameLock holder;
  ASSERT_EQ(holder.Lock(name, LockMode::Exclusive, 0), LockResult::Locked);
  for (int replace = 0; replace < 2; ++replace) {
    WriteFileBytes(dir / "Users.Tmp", "new");
    ReplaceFile(dir / "Users.Tmp", name);
    FileNameLock other;
    EXPECT_EQ(other.Lock(name, LockMode::Shared, 0), LockResult::Busy);
  }
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    EXPECT_EQ(entry.path().filename(), "USERS.TDB");
    ++files;
  }
  EXPECT_EQ(files, 1);
}

TEST(FileNameLock, WaitsForTheHolderToLetGo) {
  TempDirectory dir;
  const std::string name = dir / "USERS.TDB";
  FileNameLock holder;
  ASSERT_EQ(holder.Lock(name, LockMode::Exclusive, 0), LockResult::Locked);
  std::thread release([&holder] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    holder.Unlock();
  });
  FileNameLock waiter;
  // Far longer than the holder keeps it: only a lock that is never let go
  // comes back busy.
  EXPECT_EQ(waiter.Lock(name, LockMode::Shared, 60000), LockResult::Locked);
  release.join();
}

TEST(FileNameLock, ANameThatMapsNowhereIsUnsupportedNotBusy) {
  unsetenv("TAVO_DRIVE_Q");
  TempDirectory dir;
  FileNameLock lock;
  EXPECT_EQ(lock.Lock("Q:\\TAVO\\USERS.TDB", LockMode::Exclusive, 0), LockResult::Unsupported);
  EXPECT_EQ(lock.Lock(dir / "MISSING/USERS.TDB", LockMode::Exclusive, 0), LockResult::Unsupported);
  EXPECT_FALSE(lock.Held());
}

// Two names of one directory - another spelling, a link - are one lock.
TEST(FileNameLock, CoversTheDirectoryUnderAnyOfItsNames) {
  TempDirectory dir;
  std::filesystem::create_directory(dir / "site");
  std::filesystem::create_directory(dir / "other");
  std::filesystem::create_directory_symlink(dir / "site", dir / "link");
  FileNameLock lock;
  EXPECT_FALSE(lock.Covers(dir / "site/PBTAVO.CFG"));
  ASSERT_EQ(lock.Lock(dir / "site/PBTAVO.CFG", LockMode::Exclusive, 0), LockResult::Locked);
  EXPECT_TRUE(lock.Covers(dir / "site/USERS.BBS"));
  EXPECT_TRUE(lock.Covers(dir / "link/USERS.BBS"));
  EXPECT_TRUE(lock.Covers(dir / "site/./USERS.BBS"));
  EXPECT_FALSE(lock.Covers(dir / "other/USERS.BBS"));
  EXPECT_FALSE(lock.Covers(dir / "missing/USERS.BBS"));
}

}  // namespace
}  // namespace platform
