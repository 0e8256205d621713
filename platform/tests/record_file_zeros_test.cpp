// Zero records that extend a file are allocated rather than copied; zeros
// written over data that is already there must still overwrite it.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/record_file.h"
#include "platform/tests/temp_directory.h"

namespace platform {
namespace {

using testing::ReadBytes;
using testing::TempDirectory;

// A record's byte offset in the file is its number times 400, and the model string below is laid
// out the same way.
constexpr std::size_t kRecord = 400;

// A write: `records` records of byte `fill` at record `at` (-1: the end), as
// one block or record by record.
struct ZeroWrite {
  std::int64_t at;
  std::size_t records;
  std::uint8_t fill;
  bool block;
};

struct ZerosCase {
  const char* name;
  std::size_t existing;  // records of 0xAB before the writes
  std::vector<ZeroWrite> writes;
};

// googletest finds this by argument lookup and prints the case name on a failure, where it would
// otherwise dump the struct's bytes.
void PrintTo(const ZerosCase& c, std::ostream* out) {
  *out << c.name;
}

class RecordFileZerosTest : public ::testing::TestWithParam<ZerosCase> {};

// Each write goes both to the file and to an in-memory model. The sizes are compared after every
// write, the contents once the file is closed.
TEST_P(RecordFileZerosTest, ReadsBackWhatWasWritten) {
  TempDirectory dir;
  const ZerosCase& c = GetParam();
  // The old records are non-zero, so a zero write that was skipped over existing data would leave
  // 0xAB behind and show up.
  std::string model(c.existing * kRecord, char(0xAB));
  testing::WriteBytes(dir / "Z.BBS", model);
  RecordFile file;
  file.Assign(dir / "Z.BBS");
  ASSERT_TRUE(file.Reset(kRecord));
  for (const ZeroWrite& w : c.writes) {
    // The end is looked up at the moment of the write because earlier writes move it: in
    // BehindBufferedData the second write starts at record 2 + 5 = 7.
    std::int64_t at = w.at < 0 ? file.FileSize() : w.at;
    file.Seek(at);
    std::vector<std::uint8_t> bytes(w.records * kRecord, w.fill);
    if (w.block) {
      file.WriteBlock(bytes);
    } else {
      for (std::size_t r = 0; r < w.records; ++r) {
        file.Write(std::span<const std::uint8_t>(bytes).subspan(r * kRecord, kRecord));
      }
    }
    std::size_t from = std::size_t(at) * kRecord;
    // The model only grows. Records 990 to 2189 end at byte 876000, past the old 400000; a write
    // that stays inside leaves the length alone.
    if (model.size() < from + bytes.size()) model.resize(from + bytes.size());
    std::copy(bytes.begin(), bytes.end(), model.begin() + long(from));
    EXPECT_EQ(file.FileSize() * std::int64_t(kRecord), std::int64_t(model.size()));
  }
  // The file is closed before it is read back by path, so nothing can still be waiting in a
  // buffer.
  file.Close();
  EXPECT_EQ(ReadBytes(dir / "Z.BBS"), model);
}

INSTANTIATE_TEST_SUITE_P(
    Writes, RecordFileZerosTest,
    ::testing::Values(ZerosCase{"AppendedRecordByRecord", 3, {{-1, 2000, 0, false}}},
                      ZerosCase{"AppendedAsOneLargeBlock", 3, {{-1, 2000, 0, true}}},
                      ZerosCase{"OverExistingDataAsOneLargeBlock", 1000, {{10, 500, 0, true}}},
                      ZerosCase{"OverTheLastRecordsAndOnPastTheEnd", 1000, {{990, 1200, 0, true}}},
                      ZerosCase{"OverExistingRecordsOneByOne", 1000, {{0, 1000, 0, false}}},
                      ZerosCase{"BehindBufferedData", 2, {{-1, 5, 7, false}, {-1, 700, 0, false}}},
                      ZerosCase{"DataAfterZerosAtTheEnd",
                                0,
                                {{-1, 700, 0, false}, {-1, 3, 9, false}, {100, 2, 5, false}}}),
    [](const ::testing::TestParamInfo<ZerosCase>& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace platform
