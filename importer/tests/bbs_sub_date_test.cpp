#include "importer/bbs_sub_date.h"

#include <gtest/gtest.h>

#include <string>

#include "kit/text_dates.h"

namespace importer {
namespace {

TEST(SubDateFromBbs, TwoDigitYearsBelowSixtyAreInThe2000s) {
  struct Case {
    std::string bbs, canonical;
  } cases[] = {
      {"05-17-59", "05-17-2059"},
      {"05-17-60", "05-17-1960"},
      {"12-31-99", "12-31-1999"},
      {"01-01-00", "01-01-2000"},
      {"02-29-00", "02-29-2000"},
      {"10-10-10", "10-10-2010"},
      // Digits of no calendar day are the date their digits pack into:
      // no date would expire the user at every site.
      {"02-30-30", "02-30-2030"},
      {"02-29-01", "02-29-2001"},
      {"04-31-99", "04-31-1999"},
      {"13-01-99", "13-01-1999"},
      {"00-10-99", "00-10-1999"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SubDateFromBbs(c.bbs), kit::TextToDate(c.canonical)) << c.bbs;
  }
}

// The converter writes no subscription end beyond today + 3650 days; read
// back, such a date is the one it stands for, for every today up to the end
// of 2049 (from then on ten years reach past 2059, which two digits cannot
// tell from 1960).
TEST(SubDateFromBbs, ReadsTheFarthestDateTheConverterWritesAsWritten) {
  const kit::PackedDate last = kit::TextToDate("12-31-2049");
  for (kit::PackedDate today = kit::TextToDate("01-01-2026");
       kit::DateSortKey(today) <= kit::DateSortKey(last); today = kit::AddDays(today, 1)) {
    const kit::PackedDate farthest = kit::AddDays(today, 3650);
    const std::string text = kit::DateToText(farthest);
    const std::string written = text.substr(0, 6) + text.substr(8);
    ASSERT_EQ(SubDateFromBbs(written), farthest) << written << " from " << kit::DateToText(today);
  }
}

TEST(SubDateFromBbs, FieldsWithoutARealDateGiveNoDate) {
  const std::string cases[] = {"",
                               "00-00-00",
                               "        ",
                               "05-17-5",
                               "05-17-599",
                               "ab-cd-ef",
                               "05-1x-59",
                               std::string("05-17-5\0", 8),
                               std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF")};
  for (const std::string& bad : cases) {
    EXPECT_EQ(SubDateFromBbs(bad), 0) << bad;
  }
}

}  // namespace
}  // namespace importer
