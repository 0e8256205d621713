#include "platform/file_digest.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/tests/temp_directory.h"

namespace platform {
namespace {

using testing::ReadBytes;
using testing::TempDirectory;
using testing::WriteBytes;

// One byte of the file changed where it stands, its size kept, as a BBS
// writes a caller's record.
void ChangeByteInPlace(const std::string& path, off_t at) {
  const int fd = open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  const char byte = 'X';
  ASSERT_EQ(pwrite(fd, &byte, 1, at), 1);
  close(fd);
}

struct timespec ModifiedAt(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0);
  return status.st_mtim;
}

void SetModifiedAt(const std::string& path, struct timespec at) {
  const struct timespec times[2] = {{0, UTIME_OMIT}, at};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class FileDigestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBytes(dir / "USERS.BBS", std::string(3000, 'a'));
    WriteBytes(dir / "USERSIDX.BBS", std::string(40, 'b'));
  }
  std::vector<std::string> Names() const {
    return {dir / "USERS.BBS", dir / "USERSIDX.BBS", dir / "MISSING.BBS"};
  }
  TempDirectory dir;
};

// Stamped, the files keep their digest until one of them is written, even in
// the same instant and to the same size.
TEST_F(FileDigestTest, AWriteRightAfterTheStampChangesTheDigest) {
  const FileDigest stamped = StampedDigestOfFiles(Names());
  EXPECT_EQ(DigestOfFiles(Names()), stamped);
  ChangeByteInPlace(dir / "USERS.BBS", 1500);
  EXPECT_NE(DigestOfFiles(Names()), stamped);
}

TEST_F(FileDigestTest, AFileComingOrGoingChangesTheDigest) {
  const FileDigest stamped = StampedDigestOfFiles(Names());
  WriteBytes(dir / "MISSING.BBS", "");
  EXPECT_NE(DigestOfFiles(Names()), stamped);
  (void)unlink((dir / "MISSING.BBS").c_str());
  EXPECT_EQ(DigestOfFiles(Names()), stamped);
  (void)unlink((dir / "USERSIDX.BBS").c_str());
  EXPECT_NE(DigestOfFiles(Names()), stamped);
}

// The same bytes in another file put in its place are not the file the run
// left: the digest goes by where the file is.
TEST_F(FileDigestTest, AnotherFileWithTheSameBytesAndTimeIsNotTheSame) {
  const FileDigest stamped = StampedDigestOfFiles(Names());
  const std::string bytes = ReadBytes(dir / "USERS.BBS");
  const struct timespec at = ModifiedAt(dir / "USERS.BBS");
  WriteBytes(dir / "USERS.NEW", bytes);
  SetModifiedAt(dir / "USERS.NEW", at);
  ASSERT_EQ(rename((dir / "USERS.NEW").c_str(), (dir / "USERS.BBS").c_str()), 0);
  EXPECT_NE(DigestOfFiles(Names()), stamped);
}

// Where the stamp does not hold, every byte counts, whatever the file's time
// says.
TEST_F(FileDigestTest, WithoutItsStampAFileIsTakenByItsBytes) {
  const FileDigest whole = DigestOfFiles(Names());
  const struct timespec at = ModifiedAt(dir / "USERS.BBS");
  ChangeByteInPlace(dir / "USERS.BBS", 2999);
  SetModifiedAt(dir / "USERS.BBS", at);
  EXPECT_NE(DigestOfFiles(Names()), whole);
  WriteBytes(dir / "USERS.BBS", std::string(3000, 'a'));
  EXPECT_EQ(DigestOfFiles(Names()), whole);
}

}  // namespace
}  // namespace platform
