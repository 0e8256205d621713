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

}  // namespace
}  // namespace platform
