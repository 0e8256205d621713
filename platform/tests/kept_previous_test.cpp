#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/file_copy.h"
#include "platform/record_file.h"
#include "platform/tests/temp_directory.h"

namespace platform {
namespace {

using testing::ReadBytes;
using testing::TempDirectory;
using testing::WriteBytes;

struct stat StatusOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st;
}

class KeptPreviousTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBytes(dir / "USERS.TDB", "old users");
    ASSERT_EQ(chmod((dir / "USERS.TDB").c_str(), 0644), 0);
  }
  // USERS.TDB replaced by a new file, as the manager's changes replace it.
  void Replace(const std::string& bytes) {
    WriteBytes(dir / "USERS.TMP", bytes);
    ReplaceFile(dir / "USERS.TMP", dir / "USERS.TDB", false);
  }
  TempDirectory dir;
};

// The replaced file itself becomes the kept one, for its owner alone; the
// new database keeps the mode the old one had.
TEST_F(KeptPreviousTest, TheReplacedFileIsKeptForItsOwnerAlone) {
  const ino_t old = StatusOf(dir / "USERS.TDB").st_ino;
  {
    KeptPrevious previous(dir / "USERS.TDB", dir / "USERS.BAK", dir / "~USERS.BAK");
    previous.Keep();
    Replace("new users");
    previous.MakePrivate();
  }
  EXPECT_EQ(ReadBytes(dir / "USERS.BAK"), "old users");
  EXPECT_EQ(ReadBytes(dir / "USERS.TDB"), "new users");
  EXPECT_EQ(StatusOf(dir / "USERS.BAK").st_ino, old);
  EXPECT_EQ(StatusOf(dir / "USERS.BAK").st_mode & 0777, 0600u);
  EXPECT_EQ(StatusOf(dir / "USERS.TDB").st_mode & 0777, 0644u);
  EXPECT_EQ(access((dir / "~USERS.BAK").c_str(), F_OK), -1);
}

// A database with a name elsewhere too (a backup's link) is copied: the
// other name's file keeps its mode and its bytes.
TEST_F(KeptPreviousTest, AFileLinkedElsewhereIsCopiedAndItsOtherNameLeftAlone) {
  ASSERT_EQ(link((dir / "USERS.TDB").c_str(), (dir / "SNAPSHOT.TDB").c_str()), 0);
  {
    KeptPrevious previous(dir / "USERS.TDB", dir / "USERS.BAK", dir / "~USERS.BAK");
    previous.Keep();
    Replace("new users");
    previous.MakePrivate();
  }
  EXPECT_EQ(ReadBytes(dir / "USERS.BAK"), "old users");
  EXPECT_NE(StatusOf(dir / "USERS.BAK").st_ino, StatusOf(dir / "SNAPSHOT.TDB").st_ino);
  EXPECT_EQ(StatusOf(dir / "USERS.BAK").st_mode & 0777, 0600u);
  EXPECT_EQ(StatusOf(dir / "SNAPSHOT.TDB").st_mode & 0777, 0644u);
  EXPECT_EQ(ReadBytes(dir / "SNAPSHOT.TDB"), "old users");
}

// Killed after its link and before the replacement, a run leaves the
// temporary name on the live database: the next one neither copies over it
// nor loses the database through it.
TEST_F(KeptPreviousTest, ATemporaryNameLeftOnTheLiveDatabaseIsReplacedHarmlessly) {
  WriteBytes(dir / "USERS.BAK", "older users");
  ASSERT_EQ(link((dir / "USERS.TDB").c_str(), (dir / "~USERS.BAK").c_str()), 0);
  {
    KeptPrevious previous(dir / "USERS.TDB", dir / "USERS.BAK", dir / "~USERS.BAK");
    previous.Keep();
    Replace("new users");
    previous.MakePrivate();
  }
  EXPECT_EQ(ReadBytes(dir / "USERS.BAK"), "old users");
  EXPECT_EQ(ReadBytes(dir / "USERS.TDB"), "new users");
  EXPECT_EQ(access((dir / "~USERS.BAK").c_str(), F_OK), -1);
}

// A replacement that did not happen keeps nothing: the previous kept file
// and the database stay as they were, and no temporary name is left.
TEST_F(KeptPreviousTest, WithoutTheReplacementNothingIsKept) {
  WriteBytes(dir / "USERS.BAK", "older users");
  for (int linkedElsewhere : {0, 1}) {
    SCOPED_TRACE(linkedElsewhere ? "copied" : "linked");
    if (linkedElsewhere) {
      ASSERT_EQ(link((dir / "USERS.TDB").c_str(), (dir / "SNAPSHOT.TDB").c_str()), 0);
    }
    { KeptPrevious previous(dir / "USERS.TDB", dir / "USERS.BAK", dir / "~USERS.BAK"); }
    EXPECT_EQ(ReadBytes(dir / "USERS.BAK"), "older users");
    EXPECT_EQ(ReadBytes(dir / "USERS.TDB"), "old users");
    EXPECT_EQ(StatusOf(dir / "USERS.TDB").st_mode & 0777, 0644u);
    EXPECT_EQ(access((dir / "~USERS.BAK").c_str(), F_OK), -1);
  }
}

}  // namespace
}  // namespace platform
