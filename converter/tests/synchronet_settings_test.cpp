/*
 * Runs INI text through the settings parser and checks either the values it yields or the exact
 * refusal it gives. Parse hands over both files as strings under fixed paths, which is why
 * expected errors and directories can quote those paths. The site file comes first and main.ini
 * fills in what it leaves out. A refused read has no settings, so tests assert on them before
 * looking inside. The last test goes through ReadSiteSettings and real files instead.
 */
#include <gtest/gtest.h>

#include <string>

#include "converter/synchronet/ini_file.h"
#include "converter/synchronet/site_settings.h"
#include "test-support/temp_directory.h"

namespace converter::testing {
namespace {

using synchronet::ParseIni;
using synchronet::ParseSiteSettings;
using synchronet::SettingsRead;

const std::string kSite =
    "[site]\nnumber = 3\ntag = TVO\ndatabase = /srv/tavo/net\nlog = /srv/tavo/log\n"
    "ctrl = /sbbs/ctrl\nexpired_level = 5\nnew_flags1 = AB\n";
// The three ranges cover 0-65535 without gap or overlap. Text put between kSite and this still
// belongs to [site].
const std::string kLevels = "[levels]\n0-9 = 10\n10-99 = 20\n100-65535 = 90\n";

SettingsRead Parse(const std::string& ini, const std::string& main = "") {
  return ParseSiteSettings(ParseIni(ini), "/site/SBBSTAVO.INI", ParseIni(main),
                           "/sbbs/ctrl/main.ini");
}

TEST(SynchronetSettings, TheExampleOfTheOperatorsRound) {
  const SettingsRead read = Parse(kSite + kLevels, "[dir]\ndata = ../data/\ndeldays = 30\n");
  ASSERT_TRUE(read.settings) << read.error;
  const synchronet::SiteSettings& s = *read.settings;
  EXPECT_EQ(s.siteNumber, 3);
  EXPECT_EQ(s.tag, "TVO");
  EXPECT_EQ(s.database, "/srv/tavo/net");
  EXPECT_EQ(s.log, "/srv/tavo/log");
  EXPECT_EQ(s.expiredLevel, 5);
  // Flags are 26 columns, one per letter: A and B fill columns 0 and 1, blanks the other 24.
  EXPECT_EQ(s.newFlags[0], "AB" + std::string(24, ' '));
  EXPECT_EQ(s.newFlags[1], std::string(26, ' '));
  // A relative data path is joined to the ctrl directory as text; the ".." is not resolved.
  EXPECT_EQ(read.main.dataDirectory, "/sbbs/ctrl/../data/");
  EXPECT_EQ(read.main.delDays, 30);
  // Both ends of each range, so a bound off by one shows: 9 still gives 10, while 10 already gives
  // 20.
  struct Case {
    std::uint16_t security;
    std::uint8_t level;
  } cases[] = {{0, 10}, {9, 10}, {10, 20}, {99, 20}, {100, 90}, {65535, 90}};
  for (const Case& c : cases) EXPECT_EQ(s.LevelFor(c.security), c.level) << c.security;
}

TEST(SynchronetSettings, MainIniGivesWhatTheFileLeavesOut) {
  const std::string site = "[site]\nnumber = 3\ntag = TVO\nctrl = /sbbs/ctrl\n";
  const SettingsRead read = Parse(site + kLevels,
                                  "[dir]\ndata = /var/sbbs/data\n[expired]\nlevel = 3\n"
                                  "[newuser]\nflags1 = XZ\nexemptions = T\nrestrictions = q\n");
  ASSERT_TRUE(read.settings) << read.error;
  EXPECT_EQ(read.main.dataDirectory, "/var/sbbs/data/");
  EXPECT_EQ(read.settings->expiredLevel, 3);
  // X is letter 23 counted from 0, so 23 blanks come first, then X, a blank for Y, and Z: 26 in
  // all.
  EXPECT_EQ(read.settings->newFlags[0], std::string(23, ' ') + "X Z");
  EXPECT_EQ(read.settings->newExempt, std::string(19, ' ') + "T" + std::string(6, ' '));
  EXPECT_EQ(read.settings->newRest, std::string(16, ' ') + "Q" + std::string(9, ' '));
  // No deldays leaves this unset, which is not the same as 0.
  EXPECT_FALSE(read.main.delDays);
  EXPECT_EQ(read.settings->database, "");
}

// Each refusal is one line naming the file and the key.
TEST(SynchronetSettings, EveryMissingOrWrongSettingIsRefusedByName) {
  // If the line is not in the text, find gives npos and erase throws, so a changed kSite cannot
  // turn a case into a silent pass.
  auto without = [](std::string text, const std::string& line) {
    text.erase(text.find(line), line.size());
    return text;
  };
  auto replaced = [](std::string text, const std::string& line, const std::string& by) {
    text.replace(text.find(line), line.size(), by);
    return text;
  };
  const std::string f = "/site/SBBSTAVO.INI: ";
  struct Case {
    std::string ini;
    std::string error;
  } cases[] = {
      {without(kSite, "number = 3\n") + kLevels, f + "[site] number: missing"},
      {replaced(kSite, "number = 3", "number = 81") + kLevels,
       f + "[site] number: \"81\" is not a number 1-80"},
      {replaced(kSite, "number = 3", "number = three") + kLevels,
       f + "[site] number: \"three\" is not a number 1-80"},
      {without(kSite, "tag = TVO\n") + kLevels, f + "[site] tag: missing"},
      {replaced(kSite, "tag = TVO", "tag = T V") + kLevels,
       f + "[site] tag: \"T V\" is not 1-8 letters or digits"},
      {without(kSite, "ctrl = /sbbs/ctrl\n") + kLevels, f + "[site] ctrl: missing"},
      {without(kSite, "expired_level = 5\n") + kLevels,
       f + "[site] expired_level: missing, and /sbbs/ctrl/main.ini gives no [expired] level"},
      {replaced(kSite, "expired_level = 5", "expired_level = 100") + kLevels,
       f + "[site] expired_level: \"100\" is not a number 0-99"},
      {replaced(kSite, "new_flags1 = AB", "new_flags1 = A1") + kLevels,
       f + "[site] new_flags1: \"A1\" is not a set of letters A-Z"},
      {kSite + "expird_level = 4\n" + kLevels,
       f + "[site] expird_level: not a setting of this file"},
      {kSite, f + "[levels] 0-65535: missing: every security value needs a level"},
      {kSite + "[levels]\n0-9 = 10\n20-65535 = 20\n",
       f + "[levels] 10-19: no level for these security values"},
      {kSite + "[levels]\n0-9 = 10\n", f + "[levels] 10-65535: no level for these security values"},
      {kSite + "[levels]\n0-10 = 10\n10-65535 = 20\n",
       f + "[levels] 10-65535: overlaps another range"},
      {kSite + "[levels]\n0-65535 = 100\n", f + "[levels] 0-65535: \"100\" is not a level 0-99"},
      {kSite + "[levels]\n9-0 = 1\n", f + "[levels] 9-0: not a range of security values 0-65535"},
      {kSite + "[levels]\n0-65536 = 1\n",
       f + "[levels] 0-65536: not a range of security values 0-65535"},
      {kSite + "just words\n" + kLevels, f + "line 9: not a section nor \"key = value\""},
  };
  for (const Case& c : cases) {
    // main.ini is empty here, so a missing expired_level has nothing to fall back on.
    const SettingsRead read = Parse(c.ini);
    EXPECT_FALSE(read.settings) << c.error;
    EXPECT_EQ(read.error, c.error);
    EXPECT_EQ(read.error.find('\n'), std::string::npos);
  }
}

TEST(SynchronetSettings, SingleValuesCommentsAndCaseOfNames) {
  // Section and key names match in either case, blanks around "=" are optional, lines starting
  // with ; or # are skipped, and a lone number is a range of one value.
  const SettingsRead read = Parse(
      "; the site\n[SITE]\nNumber=3\ntag=TVO\nctrl=/c\n# expired\nexpired_level=0\n"
      "[Levels]\n0 = 1\n1-65534 = 2\n65535=99\n");
  ASSERT_TRUE(read.settings) << read.error;
  EXPECT_EQ(read.settings->LevelFor(0), 1);
  EXPECT_EQ(read.settings->LevelFor(1), 2);
  EXPECT_EQ(read.settings->LevelFor(65535), 99);
}

TEST(SynchronetSettings, ReadFromTheFilesAndRefusedWhenOneIsMissing) {
  testsupport::TempDirectory dir;
  const std::string ini = dir / "SBBSTAVO.INI";
  // CRLF lines followed by the LF lines of kLevels: both endings have to parse in one file.
  testsupport::WriteFileBytes(
      ini, "[site]\r\nnumber = 3\r\ntag = TVO\r\nctrl = " + dir.Path() + "/ctrl\r\n" + kLevels);
  SettingsRead read = synchronet::ReadSiteSettings(ini);
  // ctrl does not exist yet, so the error names main.ini and also the site key that led to it.
  EXPECT_EQ(read.error,
            dir.Path() + "/ctrl/main.ini: cannot be read (the [site] ctrl of " + ini + ")");
  std::filesystem::create_directories(dir / "ctrl");
  testsupport::WriteFileBytes(dir / "ctrl/main.ini", "[expired]\r\nlevel = 7\r\n");
  read = synchronet::ReadSiteSettings(ini);
  ASSERT_TRUE(read.settings) << read.error;
  EXPECT_EQ(read.settings->expiredLevel, 7);
  // This main.ini has no [dir] data, so the directory falls back to ../data/ under ctrl.
  EXPECT_EQ(read.main.dataDirectory, dir.Path() + "/ctrl/../data/");
  EXPECT_EQ(synchronet::ReadSiteSettings(dir / "NONE.INI").error,
            dir / "NONE.INI" + ": cannot be read");
}

}  // namespace
}  // namespace converter::testing
