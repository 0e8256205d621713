// The passwords window and the passwords report: what they show for the
// sites 1 to SiteCount, checked against passwords derived here from the test
// keys, and how the report file is named, protected and replaced.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "kit/keys.h"
#include "kit/text_dates.h"
#include "manager/desktop.h"
#include "manager/passwords_list.h"
#include "manager/passwords_report.h"
#include "screens_fixture.h"
#include "test-support/golden_screen.h"

namespace manager {
namespace {

namespace fs = std::filesystem;
using platform::key::kDown;
using platform::key::kEsc;
using platform::key::kPgDn;
using platform::key::kPgUp;
using platform::key::kUp;

// Runs PasswordsList and PasswordsReport on the scripted console and compares the screen rows and
// the report file with text that Entry and Entries build from the same keys. Run lets the screen
// use up the queued keys, then calls the second function, which looks at the screen and queues the
// key that ends it. Lists and report blocks follow the global kit::SiteCount, so a test that
// compares them sets it first.
constexpr kit::UserKey kKey = 1345678;

// The sum is unsigned, so it wraps round at 32 bits instead of overflowing.
std::string Password(int site) {
  return kit::DerivePassword(std::uint32_t(kKey) + std::uint32_t(testing::TestSiteKey(site)));
}

// The number is right-aligned in three columns, so site must stay below 1000. With a password of
// seven characters an entry takes 3 + 2 + 7 + 3 = 15 columns, and the offsets in the tests rest on
// that.
std::string Entry(int site) {
  std::string number = std::to_string(site);
  return std::string(3 - number.size(), ' ') + number + ": " + Password(site) + "   ";
}

std::string Entries(int from, int to) {
  std::string row;
  for (int i = from; i <= to; ++i) row += Entry(i);
  return row;
}

// A template line shorter than the block row laid over it adds nothing; substr alone would throw
// there.
std::string From(const std::string& text, std::size_t at) {
  return at < text.size() ? text.substr(at) : std::string();
}

// The inside of the message box (columns 18 to 59) with the text where the
// box puts it: from column 17 + (43 - length) div 2.
std::string Centred(const std::string& text) {
  std::string inside(42, ' ');
  // "ANNMIT.TXT created" has 18 characters: (43 - 18) / 2 - 1 = 11 blanks go before it. The text
  // may have 41 characters at most, as a longer one makes the position negative.
  inside.replace(static_cast<std::size_t>((43 - static_cast<int>(text.size())) / 2 - 1),
                 text.size(), text);
  return inside;
}

std::string Crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

class PasswordsTest : public testing::ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    WriteSiteKeys();
    // With PATH naming only this empty directory, an lp installed on the machine cannot be found.
    // ReportFileNames counts the directory among the entries.
    const fs::path empty = directory_.path() / "nobin";
    fs::create_directories(empty);
    ::setenv("PATH", empty.c_str(), 1);  // no spooler unless a test installs one
  }
  // Runs the report; `box` is what its message box says, `detail` the rows
  // below it joined by single blanks.
  void Report(const std::string& name, std::string* box = nullptr, std::string* detail = nullptr) {
    // With true as the last argument {SUBDATE} comes out day first: 01-15-2000 is printed as
    // 15-01-2000.
    Run([&] { PasswordsReport(name, "01-15-2000", kKey, 1, true); },
        [&] {
          if (box) *box = console_.Row(10).substr(17, 42);
          if (detail) *detail = DetailText();
          console_.Key(' ');
        });
  }
  std::string DetailText() const {
    std::string text;
    // A row with 0xC4 in column 18 ends the text before row 23 does. Joining the trimmed rows lets
    // a test search for a phrase that was wrapped over two of them.
    for (int y = 12; y <= 23 && console_.Char(18, y) != 0xC4; ++y) {
      std::string row = console_.Row(y).substr(17, 42);
      while (!row.empty() && row.back() == ' ') row.pop_back();
      const std::size_t first = row.find_first_not_of(' ');
      if (first == std::string::npos) continue;
      if (!text.empty()) text += ' ';
      text += row.substr(first);
    }
    return text;
  }
};

struct ListCase {
  int sites;
  std::vector<int> keys;
  int firstShown;
};

TEST_F(PasswordsTest, WindowScrollsWithinItsLimits) {
  // A row holds five sites and Down moves by one row, so five times Down brings site 26 to the
  // top. From there 80 sites fill 11 rows, and further Down or PgDn changes nothing. The same 11
  // rows hold 55 sites, so that list does not scroll.
  const ListCase cases[] = {
      {80, {kDown, kDown, kDown, kDown, kDown}, 26},
      {80, {kDown, kDown, kDown, kDown, kDown, kDown, kDown}, 26},
      {80, {kPgDn}, 26},
      {80, {kPgDn, kPgDn, kUp}, 21},
      {80, {kPgDn, kPgUp}, 1},
      {80, {kDown, kDown, kPgUp}, 1},
      {80, {kUp, kPgUp}, 1},
      {55, {kDown, kPgDn}, 1},
      {55, {kUp, kPgUp}, 1},
      {12, {kDown, kPgDn, kUp, kPgUp}, 1},
  };
  for (const ListCase& c : cases) {
    kit::SiteCount = static_cast<std::uint16_t>(c.sites);
    // Queued ahead, the keys are all handled before the screen waits, so the check sees the final
    // position.
    for (int code : c.keys) console_.Extended(code);
    Run([&] { PasswordsList(kKey, 1); },
        [&] {
          EXPECT_EQ(console_.Row(9).substr(3, 3), Entry(c.firstShown).substr(0, 3)) << c.sites;
          console_.Key(kEsc);
        });
  }
}

TEST_F(PasswordsTest, WindowShowsTwelveSitesInThreeRows) {
  kit::SiteCount = 12;
  Run([&] { PasswordsList(kKey, 1); },
      [&] {
        // The 72 columns hold four entries of 15 and 12 columns of the fifth, whose three trailing
        // blanks do not fit.
        EXPECT_EQ(console_.Row(9).substr(3, 72), Entries(1, 4) + Entry(5).substr(0, 12));
        EXPECT_EQ(console_.Row(10).substr(3, 72), Entries(6, 9) + Entry(10).substr(0, 12));
        EXPECT_EQ(console_.Row(11).substr(3, 30), Entries(11, 12));
        EXPECT_EQ(console_.Row(12).substr(3, 72), std::string(72, ' '));
        EXPECT_EQ(console_.Attr(4, 9), 0x3F);  // the number in white
        EXPECT_EQ(console_.Attr(9, 9), 0x30);  // the password black on cyan
        console_.Key(kEsc);
      });
}

TEST_F(PasswordsTest, WindowGoldenScreen) {
  kit::SiteCount = 80;
  Desktop();
  console_.Extended(kDown);
  Run([&] { PasswordsList(kKey, 1); },
      [&] {
        EXPECT_GOLDEN_SCREEN("manager/tests/golden/passwords_list.screen");
        console_.Key(kEsc);
      });
}

TEST_F(PasswordsTest, ReportFramesTheBlockWithTheTemplateLines) {
  kit::SiteCount = 12;
  const std::string placeholder = "PW: {passwords}" + std::string(80, '.') + "|0";
  const std::string frame1 = "R1: " + std::string(86, '-') + "|1";
  const std::string frame2 = "R2: " + std::string(86, '=') + "|2";
  testsupport::WriteFileBytes(kReportTemplateName,
                              Crlf({"Dear {name}, welcome", "Until {SUBDATE}.", placeholder, frame1,
                                    frame2, "after the block"}));
  std::string box;
  Report("Ann Smith", &box);
  EXPECT_EQ(box, Centred("ANNMIT.TXT created"));
  // The first row of passwords replaces the placeholder, and the next rows are laid over the
  // template lines below at the same column, covering text instead of pushing it right. After a
  // prefix of 4 and five entries of 15 the template shows again from offset 79; the last row has
  // two entries, so there it is 34.
  const std::string expected = Crlf(
      {"Dear Ann Smith, welcome", "Until 15-01-2000.",
       "PW: " + Entries(1, 5) + From(placeholder, 79), "R1: " + Entries(6, 10) + From(frame1, 79),
       "R2: " + Entries(11, 12) + From(frame2, 34), "after the block"});
  EXPECT_EQ(testsupport::ReadFileBytes("ANNMIT.TXT"), expected);
}

TEST_F(PasswordsTest, ReportOfEightySitesPastTheTemplatesEnd) {
  kit::SiteCount = 80;
  // The last line counts although no line break ends it. Of the 16 rows 15 lie past the template's
  // end and get two blanks to reach the placeholder's column. The date stays month first because
  // the last argument is false.
  testsupport::WriteFileBytes(kReportTemplateName, "Sub {subdate}\r\n  {PASSWORDS}");
  Run([&] { PasswordsReport("Bob", "01-15-2000", kKey, 1, false); }, [&] { console_.Key(' '); });
  std::vector<std::string> lines = {"Sub 01-15-2000"};
  for (int row = 0; row < 16; ++row) lines.push_back("  " + Entries(row * 5 + 1, row * 5 + 5));
  EXPECT_EQ(testsupport::ReadFileBytes("BOB.TXT"), Crlf(lines));
}

TEST_F(PasswordsTest, ReportWithoutSitesDropsThePlaceholder) {
  kit::SiteCount = 0;
  testsupport::WriteFileBytes(kReportTemplateName, "A\r\nPW: {PASSWORDS} end\r\nB\r\n");
  Report("Bob");
  EXPECT_EQ(testsupport::ReadFileBytes("BOB.TXT"), "A\r\nPW:  end\r\nB\r\n");
}

TEST_F(PasswordsTest, ReportLinesAreNotCutAt255Columns) {
  kit::SiteCount = 5;
  // The lines grow to 240 + 75 = 315 and 240 + 30 + 1 = 271 columns.
  const std::string left(240, 'L');
  testsupport::WriteFileBytes(kReportTemplateName, left + "{PASSWORDS}\r\n" + left + "{NAME}!\r\n");
  const std::string name(30, 'n');
  Report(name);
  EXPECT_EQ(testsupport::ReadFileBytes("NNNNNNNN.TXT"),
            Crlf({left + Entries(1, 5), left + name + "!"}));
}

TEST_F(PasswordsTest, ReportFileNames) {
  // Without a blank the first eight characters make the name. Otherwise up to five come from the
  // first word and three from the second, but none of those from before the sixth character of the
  // whole name: ALEXANDER GREAT gives ALEXA and GRE, while jon doe loses its d, the fifth
  // character. Dots and slashes become underscores, and a name of blanks or nothing becomes a
  // single one.
  const struct {
    const char* name;
    const char* file;
  } cases[] = {
      {"JOHN SMITH", "JOHNSMI.TXT"},
      {"ALEXANDER GREAT", "ALEXAGRE.TXT"},
      {"MICHAELANGELO", "MICHAELA.TXT"},
      {"BOB", "BOB.TXT"},
      {"jon doe", "JONOE.TXT"},
      {"../../x", "______X.TXT"},
      {".hidden", "_HIDDEN.TXT"},
      {"CON", "CON.TXT"},
      {"   ", "_.TXT"},
      {"", "_.TXT"},
      {"a/b c", "A_B.TXT"},
      {"\x9Anal X", "\xC3\x9CNALX.TXT"},
      {"J\x94rg M\x81ller", "J\xC3\x96RGM\xC3\x9CL.TXT"},
      {"\x87\xA4\xE1\x98", "\xC3\x87\xC3\x91\xC3\x9F\xC3\xBF.TXT"},
      {"\xE0\xCD\xFB", "___.TXT"},
      {"..", "__.TXT"},
      {"\x1B[2J", "__2J.TXT"},
  };
  testsupport::WriteFileBytes(kReportTemplateName, "{NAME}\r\n");
  const fs::path outside = directory_.path().parent_path() / "x";
  const bool existedOutside = fs::exists(outside);
  // A set, because the blank and the empty name share _.TXT: 17 cases make 16 files and, with the
  // three others, 19 entries.
  std::set<std::string> files;
  for (const auto& c : cases) {
    EXPECT_EQ(ReportFileName(c.name), c.file) << c.name;
    Report(c.name);
    EXPECT_TRUE(fs::is_regular_file(c.file)) << c.name;
    files.insert(c.file);
  }
  // Nothing but the reports, the template and the keys.
  std::size_t entries = 0;
  for (const auto& entry : fs::directory_iterator(directory_.path())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, files.size() + 3);  // and the bin directory, the template, the keys
  EXPECT_EQ(fs::exists(outside), existedOutside);
}

TEST_F(PasswordsTest, ReportIsTheOwnersOnlyAndReplacesALinkWithoutFollowingIt) {
  testsupport::WriteFileBytes(kReportTemplateName, "{NAME}\r\n");
  testsupport::WriteFileBytes("victim.txt", "keep me");
  // Both the final and the temporary name lead to victim.txt, so a write that followed either link
  // would change it.
  fs::create_symlink("victim.txt", "ANN.TXT");
  fs::create_symlink("victim.txt", kReportTempName);
  // With no umask to strip bits, the 0600 below has to come from the report itself.
  const mode_t umask = ::umask(0);
  Report("Ann");
  ::umask(umask);
  EXPECT_EQ(testsupport::ReadFileBytes("victim.txt"), "keep me");
  EXPECT_FALSE(fs::is_symlink("ANN.TXT"));
  EXPECT_EQ(testsupport::ReadFileBytes("ANN.TXT"), "Ann\r\n");
  struct stat st {};
  ASSERT_EQ(::stat("ANN.TXT", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(fs::exists(kReportTempName));

  // A second run replaces the first report, still for the owner only.
  testsupport::WriteFileBytes(kReportTemplateName, "again {NAME}\r\n");
  ::chmod("ANN.TXT", 0644);
  Report("ANN");
  EXPECT_EQ(testsupport::ReadFileBytes("ANN.TXT"), "again ANN\r\n");
  ASSERT_EQ(::stat("ANN.TXT", &st), 0);
  // The file was loosened to 0644 before this run, so the new report does not take over the mode
  // of the old one.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(PasswordsTest, TemplateThatCannotBeReadWritesNothing) {
  const std::string missing = "Can't find the file REPORT.TXT";
  const std::string box = Centred(missing);
  std::string shown;
  Report("Ann", &shown);
  EXPECT_EQ(shown, box);
  fs::create_directory(kReportTemplateName);
  Report("Ann", &shown);
  EXPECT_EQ(shown, box);
  EXPECT_FALSE(fs::exists("ANN.TXT"));
  fs::remove(kReportTemplateName);

  if (::geteuid() != 0) {  // root reads it all the same
    testsupport::WriteFileBytes(kReportTemplateName, "{NAME}\r\n");
    ::chmod(kReportTemplateName, 0);
    Report("Ann", &shown);
    EXPECT_EQ(shown, box);
    EXPECT_FALSE(fs::exists("ANN.TXT"));
    fs::remove(kReportTemplateName);
  }

  // An empty template can be read, so it is no error and gives an empty report.
  testsupport::WriteFileBytes(kReportTemplateName, "");
  Report("Ann", &shown);
  EXPECT_EQ(testsupport::ReadFileBytes("ANN.TXT"), "");
}

// The reason and its fix are longer than the status line: the box holds them
// whole, the command that mends it included.
TEST_F(PasswordsTest, WithoutSiteKeysNothingIsWrittenAndTheBoxSaysWhyAndHow) {
  fs::remove("SITEKEYS.CFG");
  testsupport::WriteFileBytes(kReportTemplateName, "{PASSWORDS}\r\n");
  std::string box;
  std::string detail;
  Report("Ann", &box, &detail);
  EXPECT_NE(box.find("No passwords: the site keys are refused"), std::string::npos) << box;
  EXPECT_NE(detail.find("SITEKEYS.CFG: site key table not found; create it with \"tavokeys new\""),
            std::string::npos)
      << detail;
  EXPECT_NE(detail.find("TAVO_SITEKEYS to its path"), std::string::npos) << detail;
  EXPECT_FALSE(fs::exists("ANN.TXT"));

  testsupport::WriteFileBytes("SITEKEYS.CFG", "SITE1=5\r\n");
  // The mode is set outright to 644, so that the refusal does not depend on the umask.
  fs::permissions("SITEKEYS.CFG", fs::perms::owner_read | fs::perms::owner_write |
                                      fs::perms::group_read | fs::perms::others_read);
  Report("Ann", &box, &detail);
  EXPECT_NE(detail.find("chmod 600"), std::string::npos) << detail;
  EXPECT_FALSE(fs::exists("ANN.TXT"));
}

TEST_F(PasswordsTest, RefusedSiteKeysBoxGoldenScreen) {
  fs::remove("SITEKEYS.CFG");
  testsupport::WriteFileBytes(kReportTemplateName, "{PASSWORDS}\r\n");
  Run([&] { PasswordsReport("Ann", "01-15-2000", kKey, 1, true); },
      [&] {
        EXPECT_GOLDEN_SCREEN("manager/tests/golden/site_keys_refused.screen");
        console_.Key(' ');
      });
}

TEST_F(PasswordsTest, PrinterGetsTheReportAndAFormFeed) {
  InstallPrinter(0);
  kit::SiteCount = 2;
  testsupport::WriteFileBytes(kReportTemplateName, "To {NAME}\r\n{PASSWORDS}\r\n");
  Report("Ann");
  // The spooler gets LF where the report file has CR LF.
  EXPECT_EQ(testsupport::ReadFileBytes("printed.out"), "To Ann\n" + Entries(1, 2) + "\n\f");
  EXPECT_EQ(console_.Row(25).substr(20, 4), "    ");
}

TEST_F(PasswordsTest, PrinterThatFailsOrIsMissingIsOnTheStatusLine) {
  testsupport::WriteFileBytes(kReportTemplateName, "To {NAME}\r\n");
  // The missing printer has to come first, since InstallPrinter puts an lp on the PATH. An lp that
  // exits with 1 gives the same status line, and the report file stays in both cases.
  for (bool installed : {false, true}) {
    if (installed) InstallPrinter(1);
    std::string box;
    Report("Ann", &box);
    EXPECT_NE(box.find("ANN.TXT created"), std::string::npos) << installed;
    EXPECT_EQ(console_.Row(25).substr(20, 44), "ANN.TXT was not printed: no printer (lp)    ")
        << installed;
    EXPECT_EQ(testsupport::ReadFileBytes("ANN.TXT"), "To Ann\r\n");
  }
}

}  // namespace
}  // namespace manager
