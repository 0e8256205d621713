#include "platform/file_digest.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/io_error.h"
#include "platform/tests/temp_directory.h"

namespace platform {
namespace {

using testing::TempDirectory;
using testing::WriteBytes;

// One byte of the file changed where it stands, its size and time kept, as
// a write followed by `touch -r` leaves it.
void ChangeByteInPlace(const std::string& path, off_t at) {
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  const int fd = open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  const char byte = 'X';
  ASSERT_EQ(pwrite(fd, &byte, 1, at), 1);
  close(fd);
  const struct timespec times[2] = {{0, UTIME_OMIT}, status.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Records of 1000 bytes, each of its own letter, the last one cut short;
// more than one read block, so that records on both sides of a block's end
// are asked for.
std::string Records(int n) {
  std::string bytes;
  for (int r = 0; r < n; ++r) bytes += std::string(1000, char('a' + r % 26));
  return bytes.substr(0, bytes.size() - 400);
}

TEST(FileDigest, RecordsGoByTheirBytesAloneWhereverTheyStand) {
  TempDirectory dir;
  const std::string name = dir / "USERS.BBS";
  const int n = 9000;
  WriteBytes(name, Records(n));
  const std::vector<std::int64_t> records = {0, 1, 4193, 4194, 4195, n - 1, n + 3};
  const std::vector<RecordDigest> digests = DigestOfRecords(name, 1000, records);
  ASSERT_EQ(digests.size(), records.size());
  // Each the digest of its record's bytes; the last cut at the end, the one
  // past it empty.
  EXPECT_EQ(digests[0], DigestOfBytes(std::vector<std::uint8_t>(1000, 'a')));
  EXPECT_EQ(digests[3], DigestOfBytes(std::vector<std::uint8_t>(1000, 'a' + 4194 % 26)));
  EXPECT_EQ(digests[5], DigestOfBytes(std::vector<std::uint8_t>(600, 'a' + (n - 1) % 26)));
  EXPECT_EQ(digests[6], DigestOfBytes({}));

  // A copy of the same bytes is the same; a byte changed behind an unchanged
  // time is seen in its record and in no other.
  WriteBytes(dir / "COPY.BBS", Records(n));
  EXPECT_EQ(DigestOfRecords(dir / "COPY.BBS", 1000, records), digests);
  ChangeByteInPlace(name, 4194 * 1000 + 999);
  const std::vector<RecordDigest> changed = DigestOfRecords(name, 1000, records);
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(changed[i] != digests[i], records[i] == 4194) << records[i];
  }
}

TEST(FileDigest, MissingFileThrowsAndNoRecordsReadsNothing) {
  TempDirectory dir;
  EXPECT_TRUE(DigestOfRecords(dir / "NONE.BBS", 10, {}).empty());
  EXPECT_THROW(DigestOfRecords(dir / "NONE.BBS", 10, {0}), IoError);
}

}  // namespace
}  // namespace platform
