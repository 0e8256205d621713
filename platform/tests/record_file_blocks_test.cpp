// Large blocks pass the buffers by; small records go through them. Whatever
// the mix of sizes, a file reads back exactly what was written, in order.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <functional>
#include <random>
#include <span>
#include <vector>

#include "platform/record_file.h"
#include "platform/system.h"
#include "platform/tests/temp_directory.h"

namespace platform {
namespace {

using testing::ReadBytes;
using testing::TempDirectory;

std::vector<std::uint8_t> Pattern(std::size_t size, unsigned seed) {
  std::mt19937 bytes(seed);
  std::vector<std::uint8_t> pattern(size);
  for (std::uint8_t& b : pattern) b = static_cast<std::uint8_t>(bytes());
  return pattern;
}

std::string AsText(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

int ErrorOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const IoError& e) {
    return e.Code();
  }
  return 0;
}

// Piece sizes in records, around the buffer sizes (tens and hundreds of KiB).
const std::vector<std::size_t> kWriteSizes = {1, 3, 2000, 1, 9000, 1, 1, 700, 30000, 5, 1300};
const std::vector<std::size_t> kReadSizes = {1, 1300, 9000, 2, 1, 30000, 1, 640, 7, 3000};

class RecordFileBlocksTest : public ::testing::TestWithParam<std::size_t> {
 protected:
  TempDirectory dir;
};

TEST_P(RecordFileBlocksTest, MixedSizesReadBackWhatWasWritten) {
  const std::size_t recordSize = GetParam();
  std::size_t records = 0;
  for (std::size_t n : kWriteSizes) records += n;
  const auto pattern = Pattern(records * recordSize, 3);
  RecordFile f;
  f.Assign(dir / "MIXED.DAT");
  f.Rewrite(recordSize);
  std::size_t at = 0;
  for (std::size_t n : kWriteSizes) {
    const auto piece = std::span<const std::uint8_t>(pattern).subspan(at, n * recordSize);
    if (n == 1) {
      f.Write(piece);
    } else {
      f.WriteBlock(piece);
    }
    at += piece.size();
  }
  EXPECT_EQ(f.FileSize(), static_cast<std::int64_t>(records));
  f.Close();
  EXPECT_EQ(ReadBytes(dir / "MIXED.DAT"), AsText(pattern));

  ASSERT_TRUE(f.Reset(recordSize));
  std::vector<std::uint8_t> back;
  for (std::size_t i = 0; back.size() < pattern.size(); ++i) {
    const std::size_t left = pattern.size() - back.size();
    std::vector<std::uint8_t> piece(std::min(kReadSizes[i % kReadSizes.size()] * recordSize, left));
    if (piece.size() == recordSize) {
      f.Read(piece);
    } else {
      f.ReadBlock(piece);
    }
    back.insert(back.end(), piece.begin(), piece.end());
  }
  EXPECT_EQ(back, pattern);
  EXPECT_TRUE(f.Eof());
  std::vector<std::uint8_t> beyond(100000 / recordSize * recordSize);
  f.Seek(f.FileSize() - 1);
  EXPECT_EQ(ErrorOf([&] { f.ReadBlock(beyond); }), kDiskReadError);
}

INSTANTIATE_TEST_SUITE_P(RecordSizes, RecordFileBlocksTest, ::testing::Values(1, 51));

// Writes of either kind land in what later reads see, buffered or not.
TEST(RecordFileCoherenceTest, ReadsSeeEveryEarlierWrite) {
  TempDirectory dir;
  const auto old = Pattern(600000, 5);
  const auto fresh = Pattern(300000, 6);
  RecordFile f;
  f.Assign(dir / "OVER.DAT");
  f.Rewrite(1);
  f.WriteBlock(old);
  f.Close();
  ASSERT_TRUE(f.Reset(1));

  std::vector<std::uint8_t> small(10);
  f.Seek(1000);
  f.ReadBlock(small);  // the read-ahead now holds the bytes around 1000
  f.Seek(500);
  f.WriteBlock(fresh);  // one large write straight over them
  f.Seek(1000);
  f.ReadBlock(small);
  EXPECT_EQ(small, std::vector<std::uint8_t>(fresh.begin() + 500, fresh.begin() + 510));

  f.Seek(400000);
  f.WriteBlock(std::span<const std::uint8_t>(fresh).first(7));  // stays in the write buffer
  std::vector<std::uint8_t> large(200000);
  f.Seek(300000);
  f.ReadBlock(large);  // read straight from the file
  std::vector<std::uint8_t> expected(old.begin() + 300000, old.begin() + 500000);
  std::copy(fresh.begin() + 299500, fresh.end(), expected.begin());
  std::copy(fresh.begin(), fresh.begin() + 7, expected.begin() + 100000);
  EXPECT_EQ(large, expected);
  f.Close();

  std::vector<std::uint8_t> whole = old;
  std::copy(fresh.begin(), fresh.end(), whole.begin() + 500);
  std::copy(fresh.begin(), fresh.begin() + 7, whole.begin() + 400000);
  EXPECT_EQ(ReadBytes(dir / "OVER.DAT"), AsText(whole));
}

// A file size limit stands in for a disk that fills in the middle of a large
// write: part of the block reaches the file, then the write fails.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    (void)std::signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

TEST(RecordFileCoherenceTest, ADiskFullInALargeWriteIsReportedWithWhatReachedTheFile) {
  TempDirectory dir;
  RecordFile f;
  f.Assign(dir / "FULL.DAT");
  f.Rewrite(1);
  f.WriteBlock(Pattern(100, 1));
  const auto block = Pattern(500000, 2);
  {
    FileSizeLimit limit(200000);
    EXPECT_EQ(ErrorOf([&] { f.WriteBlock(block); }), kDiskWriteError);
  }
  EXPECT_EQ(f.FileSize(), 200000);
  f.Close();
  const std::string bytes = ReadBytes(dir / "FULL.DAT");
  ASSERT_EQ(bytes.size(), 200000u);
  EXPECT_EQ(bytes.substr(100), AsText(block).substr(0, 199900));
}

TEST(SystemRandomTest, DrawsStayBelowTheirBoundAndSpreadEvenly) {
  SetRandomSource(nullptr);
  RandomizeFromClock();
  std::vector<int> counts(9);
  for (int i = 0; i < 9000; ++i) {
    const std::uint32_t d = RandomBelow(9);
    ASSERT_LT(d, 9u);
    ++counts[d];
  }
  for (int c : counts) EXPECT_NEAR(c, 1000, 150);
  // Bounds that leave large remainders make the generator reject and draw again.
  for (std::uint32_t bound : {2u, 3u, 1000003u, 0x80000001u, 0xFFFFFFFFu}) {
    bool upperHalf = false;
    for (int i = 0; i < 2000; ++i) {
      const std::uint32_t d = RandomBelow(bound);
      ASSERT_LT(d, bound);
      upperHalf = upperHalf || d >= bound / 2;
    }
    EXPECT_TRUE(upperHalf) << bound;
  }
}

}  // namespace
}  // namespace platform
