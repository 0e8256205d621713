// Flush hands buffered writes to the file; a failed flush loses them, and the
// file says so.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/record_file.h"
#include "platform/tests/temp_directory.h"

namespace platform {
namespace {

using testing::ReadBytes;
using testing::TempDirectory;

TEST(RecordFileFlush, BufferedRecordsReachTheFile) {
  TempDirectory dir;
  RecordFile file;
  file.Assign(dir / "DATA.DAT");
  file.Rewrite(4);
  std::vector<std::uint8_t> record = {1, 2, 3, 4};
  file.Write(record);
  file.Write(record);
  EXPECT_EQ(ReadBytes(dir / "DATA.DAT").size(), 0u);  // still buffered
  file.Flush();
  EXPECT_EQ(ReadBytes(dir / "DATA.DAT").size(), 8u);
  EXPECT_FALSE(file.WritesLost());
  file.Close();
}

TEST(RecordFileFlush, AFailedFlushLosesTheBufferAndSaysSo) {
  TempDirectory dir;
  RecordFile file;
  file.Assign(dir / "DATA.DAT");
  file.Rewrite(4);
  std::vector<std::uint8_t> record = {1, 2, 3, 4};
  file.Write(record);
  file.Flush();
  file.Write(record);
  file.Write(record);
  FailFileOperationAfter(1);
  EXPECT_THROW(file.Flush(), IoError);
  FailFileOperationAfter(0);
  EXPECT_TRUE(file.WritesLost());
  EXPECT_EQ(file.FileSize(), 1);
  file.Close();
  EXPECT_EQ(ReadBytes(dir / "DATA.DAT").size(), 4u);

  ASSERT_TRUE(file.Reset(4));
  EXPECT_FALSE(file.WritesLost());
  file.Close();
}

// Cut where the file stood before: records on the disk and still buffered
// beyond the cut are both gone, those before it stay.
TEST(RecordFileFlush, TruncateCutsWrittenAndBufferedRecords) {
  TempDirectory dir;
  RecordFile file;
  file.Assign(dir / "DATA.DAT");
  file.Rewrite(2);
  for (std::uint8_t b = 1; b <= 6; ++b) {
    std::vector<std::uint8_t> record = {b, b};
    file.Write(record);
    if (b == 4) file.Flush();
  }
  file.Seek(3);
  file.Truncate();
  EXPECT_EQ(file.FileSize(), 3);
  file.Seek(3);
  std::vector<std::uint8_t> record = {9, 9};
  file.Write(record);
  file.Close();
  EXPECT_EQ(ReadBytes(dir / "DATA.DAT"), std::string("\1\1\2\2\3\3\11\11"));
}

}  // namespace
}  // namespace platform
