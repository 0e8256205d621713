/*
 * Checks the bytes, name and growth of the run log, with the moment passed in so that the text
 * does not depend on the clock. RunLogLines and RunLogName are tested alone, WriteRunLog through
 * the file it leaves in a temporary directory. Two failures are kept apart: a missing directory
 * gives false, a log that may not be written raises IoError.
 */
#include "converter/run_log.h"

#include <gtest/gtest.h>

#include "site_fixture.h"

namespace converter::testing {
namespace {

const platform::DateTime kFriday{1998, 9, 4, 9, 5, 0, 0};

TEST(RunLog, EntryBytesForAFixedMoment) {
  TempDir dir;
  // The first two are the new and the updated users, as the 3 and the 10 in the expected lines
  // show.
  ConversionCounts counts{3, 10, 0, 0};
  ASSERT_TRUE(WriteRunLog(dir.path().string(), counts, kFriday));
  std::string expected =
      "\xC0\xC4\xC4> PBTAVO started at Fridey, Septembe 4th 1998, 09:05\r\n"
      "      \xC3\xC4\xC4> 3 New users were added to database.\r\n"
      "      \xC3\xC4\xC4> 10 Users were updated.\r\n"
      "      \xC3\xC4\xC4> 0 Users were moved to Basic Security.\r\n"
      "      \xC0\xC4\xC4> 0 Users were deleted.\r\n"
      "\r\n";
  EXPECT_EQ(ReadText(dir.path() / "PBTAVO.LOG"), expected);
}

TEST(RunLog, EveryDayGetsThAndNamesAreSpelledAsEver) {
  struct Case {
    platform::DateTime when;
    const char* text;
  } cases[] = {
      {{2026, 11, 1, 0, 0}, "Sunday, November 1th 2026, 00:00"},
      {{2026, 12, 2, 23, 59}, "Wednesday, December 2th 2026, 23:59"},
      {{2000, 2, 29, 12, 30}, "Tuesday, February 29th 2000, 12:30"},
      {{2027, 1, 23, 7, 7}, "Saturday, January 23th 2027, 07:07"},
      {{1999, 12, 31, 10, 0}, "Fridey, December 31th 1999, 10:00"},
  };
  for (const Case& c : cases) {
    // The weekday has to come from the date, since the cases give none. The suffix stays th for 1,
    // 2 and 23 as well, and the spelling of the names is part of the expected text.
    std::vector<std::string> lines = RunLogLines({}, c.when);
    EXPECT_EQ(lines[0], std::string("\xC0\xC4\xC4> PBTAVO started at ") + c.text);
  }
}

TEST(RunLog, NameIsInLogPathOrTheCurrentDirectory) {
  EXPECT_EQ(RunLogName(""), "PBTAVO.LOG");
  EXPECT_EQ(RunLogName("C:\\LOGS"), "C:\\LOGS\\PBTAVO.LOG");
  EXPECT_EQ(RunLogName("C:\\LOGS\\"), "C:\\LOGS\\PBTAVO.LOG");
}

TEST(RunLog, GrowsByOneEntryPerRun) {
  TempDir dir;
  ASSERT_TRUE(WriteRunLog(dir.path().string(), {1, 2, 3, 4}, kFriday));
  std::string once = ReadText(dir.path() / "PBTAVO.LOG");
  ASSERT_TRUE(WriteRunLog(dir.path().string(), {1, 2, 3, 4}, kFriday));
  // This holds only because both runs get the same moment and the same counts.
  EXPECT_EQ(ReadText(dir.path() / "PBTAVO.LOG"), once + once);
}

TEST(RunLog, MissingDirectoryWritesNothing) {
  TempDir dir;
  EXPECT_FALSE(WriteRunLog((dir.path() / "NOWHERE").string(), {}, kFriday));
  EXPECT_FALSE(fs::exists(dir.path() / "NOWHERE"));
}

// A log that is there but cannot be read keeps its history: the entry is
// appended when the log can be written, and a log that cannot be is error 5.
TEST(RunLog, UnreadableLogIsNeverEmptied) {
  TempDir dir;
  fs::path log = dir.path() / "PBTAVO.LOG";
  WriteText(log, "history\r\n");
  fs::permissions(log, fs::perms::owner_write);
  // Root can read a file whatever its mode, which would leave nothing to test; trying to open the
  // log finds that out.
  if (std::FILE* f = std::fopen(log.c_str(), "rb")) {
    (void)std::fclose(f);
    GTEST_SKIP() << "permissions do not keep this user from reading";
  }
  ASSERT_TRUE(WriteRunLog(dir.path().string(), {1, 2, 3, 4}, kFriday));
  // Reading has to be allowed again before the test itself can look at the log.
  fs::permissions(log, fs::perms::owner_read | fs::perms::owner_write);
  std::string text = ReadText(log);
  EXPECT_EQ(text.substr(0, 9), "history\r\n");
  EXPECT_GT(text.size(), 9u);

  fs::permissions(log, fs::perms::none);
  try {
    WriteRunLog(dir.path().string(), {1, 2, 3, 4}, kFriday);
    ADD_FAILURE() << "an unwritable log was not reported";
  } catch (const platform::IoError& e) {
    EXPECT_EQ(e.Code(), platform::kAccessDenied);
  }
  fs::permissions(log, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(ReadText(log), text);
}

}  // namespace
}  // namespace converter::testing
