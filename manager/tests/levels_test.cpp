// TAVOMGR.CFG as the manager scans it at start-up and looks levels up in it,
// the levels window and the level dialog.

#include <gtest/gtest.h>

#include <string>

#include "kit/keys.h"
#include "kit/text_dates.h"
#include "manager/desktop.h"
#include "manager/level_select.h"
#include "manager/levels_list.h"
#include "manager/manager_settings.h"
#include "manager/manager_state.h"
#include "screens_fixture.h"
#include "test-support/golden_screen.h"

namespace manager {

using formats::UserRecord;

namespace {

using platform::key::kDown;
using platform::key::kEnter;
using platform::key::kEsc;
using platform::key::kF10;

class LevelsTest : public testing::ScreensTest {};

// One settings text with what the scan must leave in SiteCount and EuropeanDates, then the
// security and days the lookup must give. Rows that give only the first four values still look up
// level 1 and expect 0 and 0, as their text has no line for it.
struct SettingsCase {
  const char* what;
  std::string file;
  int sites;
  bool european;
  int level = 1;  // looked up afterwards
  int security = 0;
  int days = 0;
};

TEST_F(LevelsTest, SettingsScanAndLevelLookup) {
  // With 300 characters in front, TNUM starts in column 301, past the 255 columns the scan sees,
  // so the count keeps its starting 80.
  const std::string longLine(300, 'x');
  // LEVEL12 answers for level 1 because a line matches as soon as it begins with the wanted
  // number, and the first such line in the file wins. 99999 and 40000 are cut to 65535 and 32767,
  // the largest values of an unsigned and a signed 16-bit field. In the binary case the length 13
  // covers the bytes up to the line feed, the zero byte is added on its own, and the literal is
  // split before "6" so that the digit does not join the \xFE escape.
  const SettingsCase cases[] = {
      {"above 80 sites", "TNUM=100\r\n", 80, true},
      {"no sites", "TNUM=0\r\n", 0, true},
      {"comment after the count", "TNUM=12 ; comment 99\r\n", 12, true},
      {"no TNUM", "LEVEL1=10,30\r\n", 80, true, 1, 10, 30},
      {"TNUM in a comment line", ";TNUM=5\r\n", 5, true},
      {"the last TNUM counts", "TNUM=5\r\nTNUM=9\r\n", 9, true},
      {"more digits than any count", "TNUM=" + std::string(40, '9') + "\r\n", 80, true},
      {"date order 1", "OUTPUT DATE FORMAT=1\r\n", 80, true},
      {"date order 2 in lower case", "output date format=2\r\n", 80, false},
      {"date order without a digit", "Output Date Format = ; none\r\n", 80, false},
      {"the last date order counts", "OUTPUT DATE FORMAT=2\r\nOUTPUT DATE FORMAT=1\r\n", 80, true},
      {"comment line is no level line", ";LEVEL4=1,1\r\n", 80, true, 4, 0, 0},
      {"blanks around the values", "LEVEL5 = 100 , 30\r\n", 80, true, 5, 100, 30},
      {"LEVEL12 before LEVEL1 answers for 1", "LEVEL12=200,10\r\nLEVEL1=10,30\r\n", 80, true, 1,
       200, 10},
      {"values beyond the fields are limited", "LEVEL7=99999,40000\r\n", 80, true, 7, 65535, 32767},
      {"comment after the days", "LEVEL3=100,365 ; trial 77\r\n", 80, true, 3, 100, 365},
      {"no comma", "LEVEL3=100\r\n", 80, true, 3, 100, 0},
      {"no such level", "LEVEL3=100,365\r\n", 80, true, 4, 0, 0},
      {"negative level", "LEVEL-2=20,5\r\n", 80, true, -2, 20, 5},
      {"LF endings, no final line end", "TNUM=7\nLEVEL2=50,365", 7, true, 2, 50, 365},
      {"binary bytes",
       std::string("\x01\xFF\x1BTNUM=\x02 9\x80\n", 13) + std::string(1, '\0') +
           "LEVEL2=5\x01,\xFE"
           "6\n",
       9, true, 2, 5, 6},
      {"keyword beyond 255 columns unseen", longLine + "TNUM=9\r\n", 80, true},
  };
  for (const SettingsCase& c : cases) {
    WriteSettings(c.file);
    // Both globals are set again for each row, because a text that doesn't mention a setting
    // leaves the value of the row before.
    kit::SiteCount = 80;
    kit::EuropeanDates = true;
    // The scan reads SettingsFile as the caller has opened it, so Assign and Reset come first. The
    // lookup below is made after Close and must find its line without the caller's open file.
    SettingsFile.Assign(kSettingsFileName);
    ASSERT_TRUE(SettingsFile.Reset()) << c.what;
    ReadManagerSettings();
    SettingsFile.Close();
    EXPECT_EQ(kit::SiteCount, c.sites) << c.what;
    EXPECT_EQ(kit::EuropeanDates, c.european) << c.what;
    const LevelValues level = LookupLevel(static_cast<std::int16_t>(c.level));
    EXPECT_EQ(level.security, c.security) << c.what;
    EXPECT_EQ(level.days, c.days) << c.what;
  }
}

// No settings file is written here: the lookup answers with zeroes instead of failing, and
// LevelNumberAt leaves the caller's text alone.
TEST_F(LevelsTest, LookupWithoutTheFileGivesNothing) {
  const LevelValues level = LookupLevel(1);
  EXPECT_EQ(level.security, 0);
  EXPECT_EQ(level.days, 0);
  std::string text = "7";
  LevelNumberAt(1, text);
  EXPECT_EQ(text, "7");
}

TEST_F(LevelsTest, LevelNumberAtCountsLevelLinesOnly) {
  WriteSettings(
      "TNUM=3\r\n;LEVEL9=1,1\r\nlevel 0 4 = 10,30\r\nLEVEL7 without equals\r\nLEVEL5=1,1\r\n");
  struct {
    int k;
    const char* expected;
  } cases[] = {{1, "04"}, {2, "unchanged"}, {3, "5"}, {4, "unchanged"}, {0, "unchanged"}};
  for (const auto& c : cases) {
    std::string text = "unchanged";
    LevelNumberAt(c.k, text);
    EXPECT_EQ(text, c.expected) << c.k;
  }
}

// The window holds two columns of 19 levels, 101 to 119 on the left and 120 to 138 on the right,
// so levels 139 and 140 have no place.
TEST_F(LevelsTest, LevelsWindowShowsTheFirst38OfFortyAndReturnsTheChosenNumber) {
  std::string file = "; levels\r\n";
  for (int n = 1; n <= 40; ++n) {
    file += "LEVEL" + std::to_string(100 + n) + "=" + std::to_string(n * 10) + "," +
            std::to_string(n) + "\r\n";
  }
  WriteSettings(file);
  Desktop();
  std::string text = "0";
  // The bar starts on the first level, so 37 steps down put it on the 38th, level 138, which Enter
  // then returns.
  for (int i = 0; i < 37; ++i) console_.Extended(kDown);
  Run([&] { LevelsList(text); },
      [&] {
        EXPECT_EQ(console_.Row(4).substr(4, 30), "Level 101 (Sec 10 for 1 days) ");
        EXPECT_EQ(console_.Row(22).substr(4, 31), "Level 119 (Sec 190 for 19 days)");
        EXPECT_EQ(console_.Row(4).substr(41, 31), "Level 120 (Sec 200 for 20 days)");
        EXPECT_EQ(console_.Row(22).substr(41, 31), "Level 138 (Sec 380 for 38 days)");
        EXPECT_EQ(console_.RowUtf8(23).find("139"), std::string::npos);
        EXPECT_GOLDEN_SCREEN("manager/tests/golden/levels_list.screen");
        console_.Key(kEnter);
      });
  EXPECT_EQ(text, "138");
}

TEST_F(LevelsTest, LevelsWindowWithoutLevelsSaysSoAndKeepsTheText) {
  WriteSettings("TNUM=4\r\n");
  std::string text = "3";
  Run([&] { LevelsList(text); },
      [&] {
        EXPECT_EQ(console_.Row(11).substr(17, 44), "no levels defined in the configuration file.");
        console_.Key('x');
      });
  EXPECT_EQ(text, "3");
}

// Such a line still takes a place in the list, with zeroes for its values. Choosing it is like
// asking LevelNumberAt for a line without an equals sign: there is no number to give back.
TEST_F(LevelsTest, LevelLineWithoutEqualsListsZeroesAndChoosingItKeepsTheText) {
  WriteSettings("LEVEL7 trial\r\n");
  std::string text = "3";
  Run([&] { LevelsList(text); },
      [&] {
        EXPECT_EQ(console_.Row(4).substr(4, 26), "Level 7 (Sec 0 for 0 days)");
        console_.Key(kEnter);
      });
  EXPECT_EQ(text, "3");
}

// The dialog's tests share a file of two levels and a record whose security and date differ from
// what either level gives, so a change made by F10 shows.
class LevelSelectTest : public LevelsTest {
 protected:
  void SetUp() override {
    LevelsTest::SetUp();
    WriteSettings("LEVEL1=10,30\r\nLEVEL2=50,365\r\n");
    record_ = testing::StoredRecord("Ann", 1234567, 7, 1, kit::TextToDate("01-15-2000"));
  }
  UserRecord record_;
};

TEST_F(LevelSelectTest, F10GivesTheLevelsSecurityAndDays) {
  // The field starts with 0 and typing is added behind it, so the dialog reads "02", which is
  // level 2.
  console_.Type("2");
  console_.Extended(kF10);
  Run([&] { LevelSelect(record_); });
  EXPECT_EQ(record_.Security(), 50);
  // The days count from StartDate and not from the record's old date in 2000: 365 days after
  // 07-04-1996, with no 29 February between, is 07-04-1997.
  EXPECT_EQ(kit::DateToText(record_.SubDate()), "07-04-1997");
  EXPECT_EQ(record_.Name(), "Ann");
}

// An unknown level is no error to the dialog: F10 stores the lookup's zeroes, and 0 days after
// StartDate is StartDate itself.
TEST_F(LevelSelectTest, F10OnALevelNoLineHasGivesZeroAndTheStartDay) {
  console_.Type("9");
  console_.Extended(kF10);
  Run([&] { LevelSelect(record_); });
  EXPECT_EQ(record_.Security(), 0);
  EXPECT_EQ(record_.SubDate(), StartDate);
}

// Choosing from the list only fills the dialog's field. The record is written by F10, so Esc drops
// the choice.
TEST_F(LevelSelectTest, EscAfterAChoiceLeavesTheRecord) {
  const UserRecord before = record_;
  console_.Key(kEnter);  // the levels window
  console_.Extended(kDown);
  console_.Key(kEnter);  // level 2
  console_.Key(kEsc);
  Run([&] { LevelSelect(record_); });
  EXPECT_EQ(record_, before);
}

TEST_F(LevelSelectTest, ChoiceFromTheListThenF10) {
  console_.Key(kEnter);
  console_.Extended(kDown);
  console_.Key(kEnter);
  console_.Extended(kF10);
  Run([&] { LevelSelect(record_); });
  EXPECT_EQ(record_.Security(), 50);
}

TEST_F(LevelSelectTest, LevelBeyondSixteenBitsIsRefusedOnTheStatusLine) {
  // 99999 - 2 * 65536 = -31073. The line for that level is a trap: a number cut to 16 bits without
  // a check would find it and show security 99.
  WriteSettings("LEVEL1=10,30\r\nLEVEL-31073=99,9\r\n");  // 99999 wrapped to 16 bits
  console_.Type("99999");
  console_.Extended(kDown);  // ends the edit, stays in the dialog
  Run([&] { LevelSelect(record_); },
      [&] {
        EXPECT_EQ(console_.Row(25).substr(20, 35), "Level 099999 refused: -32768..32767");
        // The refused text is gone and the earlier 0 is back, followed by five fill characters.
        // F10 then looks up level 0, which has no line here, and so stores 0.
        EXPECT_EQ(console_.Row(12).substr(46, 6), "0\xB0\xB0\xB0\xB0\xB0");
        console_.Extended(kF10);
      });
  EXPECT_EQ(record_.Security(), 0);
}

// A level no 16-bit number holds is refused however the field is left: F10
// on it changes nothing and the dialog stays, as Up does, with the refusal
// on the status line and the level before it back in the field.
TEST_F(LevelSelectTest, LevelBeyondSixteenBitsIsRefusedByF10AsByUp) {
  // LEVEL0 has a security of its own here, so an F10 that refused the number but went on with the
  // restored 0 would put 77 into the record.
  WriteSettings("LEVEL0=77,30\r\nLEVEL1=10,30\r\n");
  const UserRecord before = record_;
  // 32768 is the first number past the upper limit. 70000 would wrap to 4464, and the long
  // negative number tests the other end.
  for (const char* typed : {"70000", "99999", "-99999", "32768"}) {
    for (int leave : {platform::key::kUp, kF10}) {
      SCOPED_TRACE(std::string(typed) + (leave == kF10 ? " F10" : " Up"));
      record_ = before;
      console_.Key(platform::key::kBackspace);  // the 0 the field starts with
      console_.Type(typed);
      console_.Extended(leave);
      // Set by the function that runs while the dialog waits for a key. If F10 had closed the
      // dialog, that function would not run and its checks would be passed over without a failure.
      bool waited = false;
      Run([&] { LevelSelect(record_); },
          [&] {
            waited = true;
            EXPECT_EQ(console_.Row(25).substr(20, 59).find(std::string("Level ") + typed +
                                                           " refused: -32768..32767"),
                      0u)
                << console_.Row(25);
            EXPECT_EQ(console_.Row(12).substr(46, 6), "0\xB0\xB0\xB0\xB0\xB0");
            console_.Key(kEsc);
          });
      EXPECT_TRUE(waited) << "the dialog closed";
      EXPECT_EQ(record_, before);
    }
  }
}

TEST_F(LevelSelectTest, GoldenScreen) {
  Desktop();
  console_.Type("2");
  Run([&] { LevelSelect(record_); },
      [&] {
        EXPECT_GOLDEN_SCREEN("manager/tests/golden/level_select.screen");
        console_.Key(kEsc);
      });
}

}  // namespace
}  // namespace manager
