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
      {"05-17-59", "05-17-2059"}, {"05-17-60", "05-17-1960"}, {"12-31-99", "12-31-1999"},
      {"01-01-00", "01-01-2000"}, {"02-29-00", "02-29-2000"}, {"10-10-10", "10-10-2010"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SubDateFromBbs(c.bbs), kit::TextToDate(c.canonical)) << c.bbs;
  }
}

TEST(SubDateFromBbs, FieldsWithoutARealDateGiveNoDate) {
  const std::string cases[] = {"",
                               "00-00-00",
                               "        ",
                               "05-17-5",
                               "05-17-599",
                               "13-01-99",
                               "00-10-99",
                               "02-30-01",
                               "02-29-01",
                               "04-31-99",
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
