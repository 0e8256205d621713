// A dry run keeps the records it would have rewritten as their differences
// from the file: whatever bytes change, the record read back is the one the
// run would have written, and a record it never changed reads as the file
// has it.

#include "converter/record_overlay.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace converter {
namespace {

using Record = std::vector<std::uint8_t>;

Record Drawn(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  Record r(size);
  for (std::uint8_t& b : r) b = std::uint8_t(random());
  return r;
}

struct Change {
  const char* name;
  std::size_t size;  // of the record: USERS.BBS's and USERSPB.BBS's, one not of whole steps
  std::function<void(Record&)> change;
};

void PrintTo(const Change& c, std::ostream* out) {
  *out << c.name;
}

class RecordOverlayChanges : public ::testing::TestWithParam<Change> {};

TEST_P(RecordOverlayChanges, ReadBackAsWritten) {
  const Record before = Drawn(GetParam().size, 7);
  Record after = before;
  GetParam().change(after);
  RecordOverlay overlay;
  overlay.Put(3, before, after);
  Record read = before;
  overlay.Apply(3, read);
  EXPECT_EQ(read, after);
  Record other = before;
  overlay.Apply(4, other);
  EXPECT_EQ(other, before) << "a record never put";
}

INSTANTIATE_TEST_SUITE_P(
    Stretches, RecordOverlayChanges,
    ::testing::Values(Change{"Nothing", 1016, [](Record&) {}},
                      Change{"FirstByte", 1016, [](Record& r) { r[0] ^= 1; }},
                      Change{"LastByte", 1016, [](Record& r) { r.back() ^= 0x80; }},
                      Change{"LastByteOfAShortTail", 711, [](Record& r) { r[710] ^= 4; }},
                      Change{"AcrossAStepsBorder", 1016,
                             [](Record& r) { r[6] ^= 1, r[7] ^= 1, r[8] ^= 1; }},
                      Change{"ApartInOneStep", 1016, [](Record& r) { r[17] ^= 1, r[22] ^= 1; }},
                      Change{"SubDateAndSecurity", 1016,
                             [](Record& r) {
                               for (std::size_t i = 905; i < 914; ++i) r[i] ^= 0x21;
                               r[450] ^= 0x0A;
                             }},
                      Change{"EveryOtherByte", 711,
                             [](Record& r) {
                               for (std::size_t i = 0; i < r.size(); i += 2) r[i] ^= 0xFF;
                             }},
                      Change{"Everything", 1016,
                             [](Record& r) {
                               for (std::uint8_t& b : r) b = std::uint8_t(~b);
                             }}),
    [](const ::testing::TestParamInfo<Change>& test) { return std::string(test.param.name); });

// Many records, each put several times as a user named twice would: the
// last Put of each is what reads back, one put back as the file has it
// reads as the file, and the table's growth loses none of them.
TEST(RecordOverlay, TheLastPutOfEachOfManyRecordsIsWhatReadsBack) {
  constexpr int kRecords = 5000;
  std::vector<Record> file, expected;
  for (int k = 0; k < kRecords; ++k) file.push_back(Drawn(711, unsigned(k)));
  expected = file;
  RecordOverlay overlay;
  std::mt19937 random(11);
  for (int round = 0; round < 3; ++round) {
    for (int k = 0; k < kRecords; k += 1 + round) {
      Record after = file[std::size_t(k)];
      if (k % 5 != 4) {
        for (int n = 0; n < 3; ++n)
          after[random() % after.size()] ^= std::uint8_t(1 + random() % 255);
      }
      overlay.Put(k + 1, file[std::size_t(k)], after);
      expected[std::size_t(k)] = after;
    }
  }
  for (int k = 0; k < kRecords; ++k) {
    Record read = file[std::size_t(k)];
    overlay.Apply(k + 1, read);
    ASSERT_EQ(read, expected[std::size_t(k)]) << "record " << k + 1;
  }
}

}  // namespace
}  // namespace converter
