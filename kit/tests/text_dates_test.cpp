/*
 * Checks that packed dates, their text, their sort keys and their ISO, display and log forms agree
 * with one another, and that the text and number helpers give fixed answers for malformed input.
 * Tables of worked values carry the bulk of it, and two tests walk long ranges day by day. Two
 * pieces of state outlive a test: the flag EuropeanDates, which a guard saves and restores, and
 * the platform's clock, which one test replaces and must reset. A test whose result depends on the
 * display order sets the flag itself.
 */
#include "kit/text_dates.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "platform/system.h"

namespace kit {
namespace {

// Sets the display order for one scope and puts the old one back, even when a failed ASSERT leaves
// the test early.
class EuropeanDatesGuard {
 public:
  // saved_ is initialised before the body writes the flag. Nested guards therefore unwind in
  // reverse order to the value before the first.
  explicit EuropeanDatesGuard(bool european) : saved_(EuropeanDates) { EuropeanDates = european; }
  ~EuropeanDatesGuard() { EuropeanDates = saved_; }

 private:
  bool saved_;
};

// Each row is checked as text to number, number to text and number to sort key. For 12-25-1999 the
// digits 12251999 are read backwards as 99915221, while the sort key puts the year first.
TEST(PackedDateTest, TableOfPackedDatesAndSortKeys) {
  struct Case {
    const char* text;
    PackedDate packed;
    std::int32_t sortKey;
  } cases[] = {
      {"12-25-1999", 99915221, 19991225},
      {"07-04-1996", 69914070, 19960704},
      {"01-15-2000", 25110, 20000115},
      {"10-10-2010", 1020101, 20101010},
      {"01-01-1980", 8911010, 19800101},
      {"12-31-3000", 31321, 30001231},
      {"00-00-0000", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextToDate(c.text), c.packed) << c.text;
    EXPECT_EQ(DateToText(c.packed), c.text) << c.packed;
    EXPECT_EQ(DateSortKey(c.packed), c.sortKey) << c.text;
  }
}

// An independent calendar walks every day of the range; each day must survive
// packing, AddDays must reach the next day, and the sort key must keep order.
TEST(PackedDateTest, EveryDateFrom1980To3000RoundTripsAndFollowsTheCalendar) {
  // Built with snprintf and not with CanonicalDate, so the expected text doesn't depend on the
  // code being tested.
  auto Text = [](int m, int d, int y) {
    char buf[40];
    (void)std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", m, d, y);
    return std::string(buf);
  };
  int m = 1, d = 1, y = 1980, days = 0;
  // 0 is the empty date with sort key 0, so the first day passes the order check. AddDays is
  // skipped for it, because it returns 0 unchanged.
  PackedDate previous = 0;
  while (y <= 3000) {
    std::string text = Text(m, d, y);
    PackedDate packed = TextToDate(text);
    ASSERT_EQ(DateToText(packed), text);
    ASSERT_GT(DateSortKey(packed), DateSortKey(previous)) << text;
    if (previous != 0) {
      ASSERT_EQ(AddDays(previous, 1), packed) << text;
    }
    previous = packed;
    ++days;
    static constexpr int kLength[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Packed dates take every fourth year as a leap year, 2100 included, and this calendar has to
    // follow the same rule.
    int length = (m == 2 && y % 4 == 0) ? 29 : kLength[m - 1];
    if (++d > length) {
      d = 1;
      if (++m > 12) {
        m = 1;
        ++y;
      }
    }
  }
  EXPECT_EQ(DateToText(previous), "12-31-3000");
  // The walk covers 1021 years of 365 days and 256 leap days, 372921 in all. The bound catches a
  // loop that ended too soon.
  EXPECT_GT(days, 370000);
}

// The last row takes the largest step an int16 holds. It lands on 09-17-2115 because 2100 counts
// as a leap year here; the Gregorian calendar would give 09-18-2115. A negative step changes
// nothing.
TEST(PackedDateTest, AddDaysAcrossMonthYearAndLeapYearEnds) {
  struct Case {
    const char* from;
    std::int16_t n;
    const char* to;
  } cases[] = {
      {"02-28-2000", 1, "02-29-2000"},     {"02-28-1999", 1, "03-01-1999"},
      {"02-28-2100", 1, "02-29-2100"},     {"12-31-1999", 1, "01-01-2000"},
      {"01-31-2001", 1, "02-01-2001"},     {"04-30-2001", 1, "05-01-2001"},
      {"02-29-2000", 365, "02-28-2001"},   {"01-01-2000", 366, "01-01-2001"},
      {"06-15-2010", 0, "06-15-2010"},     {"06-15-2010", -5, "06-15-2010"},
      {"12-31-2025", 32767, "09-17-2115"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DateToText(AddDays(TextToDate(c.from), c.n)), c.to) << c.from << " + " << c.n;
  }
}

TEST(PackedDateTest, DatesThatDoNotExistAreNotInvented) {
  EXPECT_EQ(DateToText(-5), "00-00-0000");
  EXPECT_EQ(AddDays(0, 10), 0);
  // TextToDate checks digits and length, not the calendar, so month 13 packs without complaint. It
  // is AddDays that notices and hands the date back as it came.
  PackedDate month13 = TextToDate("13-01-2000");
  EXPECT_EQ(AddDays(month13, 3), month13);
  PackedDate feb30 = TextToDate("02-30-2001");
  EXPECT_EQ(AddDays(feb30, 1), feb30);
  for (const char* junk : {"", "1-1-2000", "ab-cd-efgh", "12-25-19999", "12/25/1999x"}) {
    EXPECT_EQ(TextToDate(junk), 0) << junk;
  }
  // INT32_MAX has ten digits; eight are kept and two dashes added.
  EXPECT_EQ(DateToText(INT32_MAX).size(), 10u);
}

TEST(PackedDateTest, TodayComesFromTheClock) {
  class LeapDay : public platform::Clock {
   public:
    platform::DateTime Now() override { return {2000, 2, 29, 12, 0, 0, 0}; }
  } clock;
  platform::SetClock(&clock);
  EXPECT_EQ(DateToText(Today()), "02-29-2000");
  // The clock is a local object, so the platform must let go of it before the test returns.
  // EXPECT_EQ doesn't leave the function on failure, so this line is still reached.
  platform::SetClock(nullptr);
}

TEST(DateOrderTest, SwapFollowsEuropeanDates) {
  {
    EuropeanDatesGuard european(true);
    EXPECT_EQ(SwapDateOrder("12-25-1999"), "25-12-1999");
    EXPECT_EQ(SwapDateOrder(SwapDateOrder("07-04-1996")), "07-04-1996");
    EXPECT_EQ(DisplayDate(TextToDate("07-04-1996")), "04-07-1996");
    // Text shorter than six characters has no two groups to exchange and comes back as it is.
    EXPECT_EQ(SwapDateOrder("12-2"), "12-2");
  }
  EuropeanDatesGuard usa(false);
  EXPECT_EQ(SwapDateOrder("12-25-1999"), "12-25-1999");
  EXPECT_EQ(DisplayDate(TextToDate("07-04-1996")), "07-04-1996");
}

TEST(TextTest, UpperStripCutAndNumbers) {
  // Only a to z change. The byte 0x84 and the brace, which follows z in ASCII, stay as they are.
  EXPECT_EQ(UpperText("John Doe-\x84z{"), "JOHN DOE-\x84Z{");
  // Up to five characters go, counted from the first percent sign, whether or not they form a tag.
  // "A%12%B%3%" loses "%12%B" and keeps the rest.
  struct Strip {
    const char *in, *out;
  } strips[] = {{"JOHN DOE%12%", "JOHN DOE"},
                {"JOHN DOE%7%", "JOHN DOE"},
                {"JOHN DOE", "JOHN DOE"},
                {"A%1", "A"},
                {"A%12%B%3%", "A%3%"}};
  for (const Strip& s : strips) EXPECT_EQ(StripSiteTag(s.in), s.out) << s.in;
  EXPECT_EQ(CutAtBar("Sysop|Remark"), "Sysop");
  EXPECT_EQ(CutAtBar("|"), "");
  EXPECT_EQ(CutAtBar("plain"), "plain");
  EXPECT_EQ(NumberText(0), "0");
  EXPECT_EQ(NumberText(-42), "-42");
  EXPECT_EQ(NumberText(INT32_MIN), "-2147483648");
}

TEST(TextTest, SameBytes) {
  // The arrays first differ at index 3, so three bytes compare equal and four do not.
  const char a[] = "ABCDEF", b[] = "ABCxEF";
  EXPECT_TRUE(SameBytes(a, b, 0));
  EXPECT_TRUE(SameBytes(a, b, 3));
  EXPECT_FALSE(SameBytes(a, b, 4));
}

// One past either end of the range is where a wrong limit would show: 2147483648 must give 0 and
// not wrap round, while -2147483648 is still a number.
TEST(TextTest, TextToNumberReadsWhatIsNotANumberAsZero) {
  struct Case {
    const char* text;
    std::int32_t value;
  } cases[] = {{"42", 42},
               {"  -17", -17},
               {"+5", 5},
               {"80 ", 80},
               {"", 0},
               {"abc", 0},
               {"12abc", 0},
               {"-", 0},
               {"1 2", 0},
               {"2147483647", INT32_MAX},
               {"-2147483648", INT32_MIN},
               {"2147483648", 0},
               {"99999999999999999999", 0}};
  for (const Case& c : cases) EXPECT_EQ(TextToNumber(c.text), c.value) << c.text;
}

TEST(DateFormsTest, IsoFormOfStoredDates) {
  struct Case {
    PackedDate packed;
    const char* iso;       // IsoDate
    const char* appended;  // AppendIsoDate, which writes ten characters for any date
  } cases[] = {
      {TextToDate("12-25-1999"), "1999-12-25", "1999-12-25"},
      {TextToDate("01-05-2027"), "2027-01-05", "2027-01-05"},
      {TextToDate("02-29-2000"), "2000-02-29", "2000-02-29"},
      {0, "", "0000-00-00"},
      {-3, "0000-00-00", "0000-00-00"},
      // More than eight digits: the eight DateToText shows.
      {1234567891, "6543-19-87", "6543-19-87"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsoDate(c.packed), c.iso) << c.packed;
    // The leading "x" shows that the function appends and doesn't replace what the string held.
    std::string out = "x";
    AppendIsoDate(out, c.packed);
    EXPECT_EQ(out, std::string("x") + c.appended) << c.packed;
    const std::string text = DateToText(c.packed);
    // For 0 the two forms part: IsoDate is empty, while the text is all zeros.
    if (c.packed != 0) {
      EXPECT_EQ(IsoDate(c.packed),
                text.substr(6, 4) + "-" + text.substr(0, 2) + "-" + text.substr(3, 2));
    }
  }
}

// The width counts the minus sign, so -5 in three places is "-05".
TEST(DateFormsTest, DigitsArePaddedToTheirWidthAndNeverCut) {
  struct Case {
    std::int64_t value;
    int width;
    const char* text;
  } cases[] = {
      {0, 2, "00"},    {7, 2, "07"},      {59, 2, "59"},
      {123, 2, "123"}, {2027, 4, "2027"}, {980, 4, "0980"},
      {-5, 3, "-05"},  {5, 0, "5"},       {INT64_MIN, 1, "-9223372036854775808"},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendDigits(out, c.value, c.width);
    EXPECT_EQ(out, c.text) << c.value << " in " << c.width;
  }
  EXPECT_EQ(CanonicalDate(1, 5, 2027), "01-05-2027");
  EXPECT_EQ(ClockTime(6, 3), "06:03");
}

TEST(DateFormsTest, MomentsInTheDisplayOrderAndInTheLogsWords) {
  platform::DateTime moment;
  moment.year = 2027;
  moment.month = 1;
  moment.day = 5;
  moment.hour = 6;
  moment.minute = 3;
  {
    EuropeanDatesGuard european(true);
    EXPECT_EQ(DisplayMoment(moment), "05-01-2027 06:03");
  }
  {
    EuropeanDatesGuard american(false);
    EXPECT_EQ(DisplayMoment(moment), "01-05-2027 06:03");
  }
  {
    EuropeanDatesGuard european(true);
    // The date takes the way through its day number and back, so this covers the overload for
    // CivilDate and both conversions.
    EXPECT_EQ(DisplayMoment(CivilFromDays(DaysFromCivil(2027, 1, 5)), 6, 3), "05-01-2027 06:03");
    // A year no int holds, as a damaged sequence number can give, is shown whole.
    EXPECT_EQ(DisplayMoment(CivilDate{.year = 12'345'678'901, .month = 3, .day = 1}, 0, 0),
              "01-03-12345678901 00:00");
  }
  struct Case {
    int year, month, day, hour, minute;
    const char* log;
  } cases[] = {
      {2027, 1, 5, 6, 3, "Tuesday, January 5th 2027, 06:03"},
      // The names as every log so far has spelled them.
      {2026, 9, 4, 23, 59, "Fridey, Septembe 4th 2026, 23:59"},
      {2000, 2, 29, 0, 0, "Tuesday, February 29th 2000, 00:00"},
      {1980, 1, 1, 12, 30, "Tuesday, January 1th 1980, 12:30"},
      // A damaged clock gives a question mark, not a crash.
      {2027, 13, 1, 0, 0, "Sunday, ? 1th 2027, 00:00"},
  };
  for (const Case& c : cases) {
    platform::DateTime at;
    at.year = c.year;
    at.month = c.month;
    at.day = c.day;
    at.hour = c.hour;
    at.minute = c.minute;
    // Month 13 gets its "Sunday" from DayOfWeek, which answers 0 for a month outside 1..12, and
    // its question mark from the lookup of the name.
    EXPECT_EQ(LogMoment(at), c.log);
  }
}

// Day numbers against the weekday of an independent formula, and both ways
// of the conversion, over six centuries that hold every kind of leap year.
TEST(DateFormsTest, CivilDaysRoundTripAndKeepTheWeekday) {
  EXPECT_EQ(DaysFromCivil(1970, 1, 1), 0);
  EXPECT_EQ(DaysFromCivil(1969, 12, 31), -1);
  // 30 years of 365 days, 7 leap days before 2000, then 31 days of January and 29 of February:
  // 10950 + 7 + 60 = 11017.
  EXPECT_EQ(DaysFromCivil(2000, 3, 1), 11017);
  for (std::int64_t days = DaysFromCivil(1800, 1, 1); days <= DaysFromCivil(2400, 12, 31); ++days) {
    // With Sunday as 0, day 0 gives 4, a Thursday. Day -5 leaves -1 after the first remainder, and
    // adding 7 before the second makes it 6, a Saturday.
    const CivilDate date = CivilFromDays(days);
    ASSERT_EQ(DaysFromCivil(int(date.year), date.month, date.day), days);
    // 1 January 1970 was a Thursday.
    ASSERT_EQ(DayOfWeek(int(date.year), date.month, date.day), int(((days + 4) % 7 + 7) % 7))
        << date.year << "-" << date.month << "-" << date.day;
  }
}

}  // namespace
}  // namespace kit
