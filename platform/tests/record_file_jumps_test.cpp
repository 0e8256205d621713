// Reads that jump back or far ahead are served straight from the file, reads
// that go on forward through the read-ahead; either way a read gives what
// was last written there, buffered writes included.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/record_file.h"
#include "platform/tests/temp_directory.h"

namespace platform {
namespace {

using testing::TempDirectory;

constexpr std::size_t kRecord = 1016;
constexpr std::int64_t kRecords = 1500;  // several read-ahead buffers

// The number sits in the first two bytes, low byte first, and the version in the last, so a record
// from the wrong place or an outdated one compares unequal. Record 300 in version 0 begins 44, 1
// and is filled with 52, which is 2100 modulo 256.
std::vector<std::uint8_t> Record(std::int64_t r, std::uint8_t version) {
  std::vector<std::uint8_t> bytes(kRecord, std::uint8_t(r * 7 + version));
  bytes[0] = std::uint8_t(r);
  bytes[1] = std::uint8_t(r >> 8);
  bytes[kRecord - 1] = version;
  return bytes;
}

// A step: read record r, or write it with a new version.
struct Step {
  std::int64_t r;
  int version;  // -1: read
};

struct JumpsCase {
  const char* name;
  std::vector<Step> steps;
};

// GoogleTest finds this by argument type and prints the case's name instead of a dump of its
// bytes.
void PrintTo(const JumpsCase& c, std::ostream* out) {
  *out << c.name;
}

class RecordFileJumpsTest : public ::testing::TestWithParam<JumpsCase> {};

TEST_P(RecordFileJumpsTest, EveryReadGivesTheLastWrittenBytes) {
  TempDirectory dir;
  std::string initial;
  // The model holds what the file should contain; a write step changes both, so a later read of
  // that record is compared with the newest version.
  std::vector<std::vector<std::uint8_t>> model;
  for (std::int64_t r = 0; r < kRecords; ++r) {
    model.push_back(Record(r, 0));
    initial.append(model.back().begin(), model.back().end());
  }
  testing::WriteBytes(dir / "J.BBS", initial);
  RecordFile file;
  file.Assign(dir / "J.BBS");
  ASSERT_TRUE(file.Reset(kRecord));
  std::vector<std::uint8_t> record(kRecord);
  for (const Step& step : GetParam().steps) {
    file.Seek(step.r);
    if (step.version < 0) {
      file.Read(record);
      EXPECT_EQ(record, model[std::size_t(step.r)]) << step.r;
    } else {
      model[std::size_t(step.r)] = Record(step.r, std::uint8_t(step.version));
      file.Write(model[std::size_t(step.r)]);
    }
  }
  file.Close();
}

// From 1499 down to 2 in steps of three: every read lies before the previous one.
std::vector<Step> Backwards() {
  std::vector<Step> steps;
  for (std::int64_t r = kRecords - 1; r >= 0; r -= 3) steps.push_back({r, -1});
  return steps;
}

std::vector<Step> StridesWithWrites() {
  std::vector<Step> steps;
  // r takes 0, 301, 602, 903 and 1204, so r + 2 stays inside the file. The versions are 1, 102, 3,
  // 104 and 5: never the -1 that means a read, nor the 0 of the initial records, and small enough
  // for a byte.
  for (std::int64_t r = 0; r < kRecords; r += 301) {
    steps.push_back({r, -1});
    steps.push_back({r + 1, -1});
    steps.push_back({r + 2, int(r % 200) + 1});
    steps.push_back({r + 2, -1});
    steps.push_back({r + 1, -1});
  }
  return steps;
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, RecordFileJumpsTest,
    ::testing::Values(
        JumpsCase{"Backwards", Backwards()}, JumpsCase{"FarStridesWithWrites", StridesWithWrites()},
        JumpsCase{"JumpThenOnward",
                  {{1200, -1},
                   {1201, -1},
                   {1202, -1},
                   {5, -1},
                   {6, 3},
                   {7, -1},
                   {6, -1},
                   {1499, -1},
                   {0, -1},
                   {1, -1}}},
        JumpsCase{
            "WrittenThenReadBackFromAfar",
            {{10, 1}, {11, 2}, {1400, -1}, {10, -1}, {11, -1}, {700, 4}, {300, -1}, {700, -1}}}),
    [](const ::testing::TestParamInfo<JumpsCase>& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace platform
