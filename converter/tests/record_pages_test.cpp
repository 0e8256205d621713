/*
 * Runs scripted reads and writes through RecordPages against a real file while a model in memory
 * takes the same writes. Each read is compared with the model at once, and the whole file is
 * compared after the pages are flushed and the file is closed. The cases vary which records are
 * announced through Expect and how far the steps keep to them. A separate test covers a read that
 * fails after a write that was not flushed.
 */
#include "converter/record_pages.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/io_error.h"
#include "site_fixture.h"

namespace converter::testing {
namespace {

constexpr std::size_t kSize = 1016;
constexpr std::int32_t kRecords = 700;  // more than two windows

// The low byte of k fills the record and the high byte stands first, so records 256 apart still
// differ: 44 is a 0 and then 44s, 300 is a 1 and then 44s. The last byte is the version, which
// tells a stale copy from the newest one.
std::vector<std::uint8_t> Record(std::int32_t k, std::uint8_t version) {
  std::vector<std::uint8_t> r(kSize, std::uint8_t(k));
  r[0] = std::uint8_t(k >> 8);
  r[kSize - 1] = version;
  return r;
}

// A step: read record k (checked against the model) or write it with a new
// version, or with the bytes it already has (version 0).
struct Step {
  std::int32_t k;
  int write;  // -1 read, 0 same bytes, else a new version
};

struct PagesCase {
  const char* name;
  std::vector<std::int32_t> expected;
  std::vector<Step> steps;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PagesCase for failures to show the case's name.
void PrintTo(const PagesCase& c, std::ostream* out) {
  *out << c.name;
}

class RecordPagesTest : public ::testing::TestWithParam<PagesCase> {};

// Whatever was announced and whatever order the records come in, every read
// gives the newest bytes and the file ends as the writes left the records.
TEST_P(RecordPagesTest, FileEndsAsTheWritesLeftIt) {
  TempDir dir;
  std::vector<std::vector<std::uint8_t>> model;
  std::vector<std::uint8_t> bytes;
  for (std::int32_t k = 1; k <= kRecords; ++k) {
    model.push_back(Record(k, 0));
    bytes.insert(bytes.end(), model.back().begin(), model.back().end());
  }
  WriteBytes(dir.path() / "R.BBS", bytes);
  platform::RecordFile file;
  file.Assign(dir / "R.BBS");
  ASSERT_TRUE(file.Reset(kSize));
  RecordPages pages;
  pages.Expect(GetParam().expected);
  std::vector<std::uint8_t> record(kSize);
  for (const Step& step : GetParam().steps) {
    // Record numbers start at 1, the model's index at 0. This is a reference, so a new version
    // below also changes the model that later reads and the final comparison use.
    std::vector<std::uint8_t>& want = model[std::size_t(step.k - 1)];
    if (step.write < 0) {
      pages.Read(file, step.k, record);
      EXPECT_EQ(record, want) << step.k;
    } else {
      if (step.write > 0) want = Record(step.k, std::uint8_t(step.write));
      pages.Write(file, step.k, want);
    }
  }
  // Writes may still be held in memory here, so this has to come before Close.
  pages.Flush(file);
  file.Close();
  std::vector<std::uint8_t> end;
  for (const auto& r : model) end.insert(end.end(), r.begin(), r.end());
  EXPECT_EQ(ReadBytes(dir.path() / "R.BBS"), end);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, RecordPagesTest,
    ::testing::Values(
        PagesCase{"NothingAnnounced",
                  {},
                  {{5, -1}, {5, 1}, {3, -1}, {3, 2}, {700, -1}, {700, 3}, {5, -1}, {1, 4}}},
        PagesCase{"DenseWithRepeats",
                  {1, 2, 2, 3, 5, 8, 9, 9, 300, 301, 699, 700},
                  {{1, -1},
                   {1, 1},
                   {2, -1},
                   {2, 2},
                   {2, 3},
                   {3, -1},
                   {3, 0},
                   {5, -1},
                   {5, 4},
                   {8, 5},
                   {9, -1},
                   {9, -1},
                   {300, -1},
                   {300, 6},
                   {301, 7},
                   {699, -1},
                   {700, -1},
                   {700, 8}}},
        PagesCase{"GapsWiderThanABridge",
                  {10, 30, 31, 200, 450, 451, 452},
                  {{10, 1}, {30, -1}, {31, 2}, {200, -1}, {200, 3}, {450, 4}, {451, -1}, {452, 5}}},
        PagesCase{"OneRunLongerThanAWindow",
                  [] {
                    std::vector<std::int32_t> all;
                    for (std::int32_t k = 1; k <= kRecords; ++k) all.push_back(k);
                    return all;
                  }(),
                  [] {
                    std::vector<Step> steps;
                    for (std::int32_t k = 1; k <= kRecords; ++k) {
                      steps.push_back({k, -1});
                      // Of each three records the first gets version 9, the second is written back
                      // unchanged and the third is only read, as with 1, 2 and 3.
                      if (k % 3 != 0) steps.push_back({k, k % 3 == 1 ? 9 : 0});
                    }
                    return steps;
                  }()},
        PagesCase{
            "RecordsOutsideWhatWasAnnounced",
            {100, 102},
            {{100, -1}, {101, -1}, {101, 1}, {102, 2}, {50, -1}, {50, 3}, {102, -1}, {103, 4}}}),
    [](const ::testing::TestParamInfo<PagesCase>& test) { return std::string(test.param.name); });

TEST(RecordPages, RecordBeyondTheEndIsReadError100AndNothingIsLost) {
  TempDir dir;
  WriteBytes(dir.path() / "R.BBS", Record(1, 0));
  platform::RecordFile file;
  file.Assign(dir / "R.BBS");
  ASSERT_TRUE(file.Reset(kSize));
  RecordPages pages;
  pages.Expect({1, 2});
  // The test never flushes this write, yet its last check wants version 7 in the file after the
  // failed read.
  pages.Write(file, 1, Record(1, 7));
  std::vector<std::uint8_t> record(kSize);
  try {
    pages.Read(file, 2, record);
    FAIL() << "record 2 read";
  } catch (const platform::IoError& e) {
    EXPECT_EQ(e.Code(), 100);
  }
  file.Close();
  EXPECT_EQ(ReadBytes(dir.path() / "R.BBS"), Record(1, 7));
}

}  // namespace
}  // namespace converter::testing
