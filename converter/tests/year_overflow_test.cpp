// The BBS's year overflow in LastDate: which records carry it, how a run and
// --mend-only take it out (every other byte of the five files as a base
// without it would end), --undo putting it back, and the callers online that
// a run leaves alone.

#include "converter/year_overflow.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <sstream>
#include <string>
#include <vector>

#include "converter/converter_run.h"
#include "converter/undo_run.h"
#include "platform/console.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "site_fixture.h"
#include "site_run.h"
#include "test-support/unusual_files.h"

namespace converter::testing {

using formats::BbsUser;

namespace {

// LastDate's length byte and up to 10 characters, the last two of them in
// the attribute bytes behind it, as the BBS leaves them.
void PutLastDate(BbsUser& bbs, const std::string& text) {
  bbs.bytes[kLastDateOffset] = std::uint8_t(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    bbs.bytes[kLastDateOffset + 1 + i] = std::uint8_t(text[i]);
  }
}

struct SpillCase {
  const char* text;
  const char* today;
  const char* date;  // the call's date, or nullptr: no spill
};

TEST(FindYearSpill, OnlyTheBbsOwnOverflowOfAPastCall) {
  const SpillCase cases[] = {
      {"05-17-126", "12-31-2026", "05-17-2026"},
      {"01-05-127", "01-05-2027", "01-05-2027"},
      {"12-31-100", "01-01-2027", "12-31-2000"},
      {"02-29-124", "06-01-2026", "02-29-2024"},
      {"05-17--128", "05-17-2028", "05-17-2028"},
      {"05-17--127", "01-01-2030", "05-17-2029"},
      {"05-17--100", "01-01-2060", "05-17-2056"},
      // The digit ORed into the user's own bits: "ANSI" makes '7' a '?',
      // the full screen editor 'w'; the latest call they allow is taken.
      {"01-05-12?", "01-05-2027", "01-05-2027"},
      {"05-17-12?", "01-05-2027", "05-17-2026"},
      {"05-17-12w", "12-31-2027", "05-17-2027"},
      {"05-17--1?8", "01-01-2030", "05-17-2028"},
      {"05-17--12x", "01-01-2030", "05-17-2028"},
      // A digit still, but one the year byte cannot hold as it stands:
      // "ANSI" on '0' and '1', "More prompt" on '2' of 2028, "Hot-keys" on
      // '8' of 2028 and on '6' of 2030.
      {"05-17-128", "01-01-2030", "05-17-2020"},
      {"05-17-129", "01-01-2027", "05-17-2021"},
      {"05-17--168", "05-17-2028", "05-17-2028"},
      {"05-17--129", "05-17-2028", "05-17-2028"},
      {"05-17--1>9", "06-01-2028", "05-17-2028"},
      {"05-17--127", "06-01-2030", "05-17-2030"},
      // 2028's '2' with "Deleted" set in the editor, with "More prompt" too.
      {"05-17--138", "06-01-2028", nullptr},
      {"05-17--178", "06-01-2028", nullptr},
      // The date a spill would give is after today: not a call made so far.
      {"01-06-127", "01-05-2027", nullptr},
      {"05-17--127", "12-31-2028", nullptr},
      // Other forms of 9 or 10 characters.
      {"05-17-226", "01-01-2030", nullptr},
      {"05-17-026", "01-01-2030", nullptr},
      {"05/17-126", "01-01-2030", nullptr},
      {"05-17-12A", "01-01-2030", nullptr},
      {"05-17-12 ", "01-01-2030", nullptr},
      {"5-17-2026", "01-01-2030", nullptr},
      {"05-17--12A", "01-01-2090", nullptr},
      {"05-17--1 8", "01-01-2090", nullptr},
      {"05-17--099", "01-01-2090", nullptr},
      {"05-17-+128", "01-01-2090", nullptr},
      {"05-17-1128", "01-01-2090", nullptr},
      {"05-17-2028", "01-01-2090", nullptr},
      {"13-17-126", "01-01-2030", nullptr},
      {"00-17-126", "01-01-2030", nullptr},
      {"02-30-124", "01-01-2030", nullptr},
      {"02-29-125", "01-01-2030", nullptr},
      {"05-00-126", "01-01-2030", nullptr},
      // Other lengths.
      {"05-17-26", "01-01-2030", nullptr},
      {"05-17-1", "01-01-2030", nullptr},
      {"05-17--1280", "01-01-2090", nullptr},
      {"", "01-01-2030", nullptr},
  };
  for (const SpillCase& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " on " + c.today);
    BbsUser bbs = MakeSiteUser("Some One", 10).bbs;
    PutLastDate(bbs, c.text);
    const auto spill = FindYearSpill(bbs.bytes, kit::TextToDate(c.today));
    ASSERT_EQ(spill.has_value(), c.date != nullptr);
    if (!spill) continue;
    EXPECT_EQ(kit::DateToText(spill->date), c.date);
    EXPECT_EQ(spill->intoAttributes2, std::string(c.text).size() == 10);
  }
}

// The fixed clock of one case: the spill's day is a call of this year.
struct FixedClock : platform::Clock {
  platform::DateTime now{};
  platform::DateTime Now() override { return now; }
};

// One year's spill: what the BBS leaves, and what the mend makes of it.
struct SpillYear {
  int year;
  const char* spilled;  // LastDate as the BBS writes it
  const char* mended;
};

const SpillYear kYears[] = {
    {2026, "05-17-126", "05-17-26"},
    {2027, "05-17-127", "05-17-27"},
    {2028, "05-17--128", "05-17-28"},
    {2029, "05-17--127", "05-17-29"},
};

std::string Name(const SpillYear& y) {
  return std::to_string(y.year);
}

// The users a run meets, each with the spill: refreshed, renewed, the site's
// operator at home, a user of mode 0, a demoted one, and a local user the
// network does not know.
const char* const kSiteUsers[] = {"Refreshed User", "Renewed User", "Sam Sysop",
                                  "Mode Zero",      "Demoted User", "Local User"};

// A site run in-process on the scripted console, its clock fixed.
class YearOverflowSite : public ::testing::Test {
 protected:
  void SetUp() override {
    StartKit();
    for (const char* d : {"prog", "pb/users", "work", "logs"}) fs::create_directories(dir_ / d);
    settings_ = TestSettings(12);
    settings_.SetDatabasePath(dir_ / "work");
    settings_.SetLogPath(dir_ / "logs");
    WriteBytes(dir_ / "prog/PBTAVO.CFG", {settings_.bytes.begin(), settings_.bytes.end()});
    WriteSiteKeys(dir_ / "prog/SITEKEYS.CFG", "SITE12=55501234,-777\n");
    WriteBytes(dir_ / "pb/CONFIG.PRO", ConfigPro(dir_ / "pb/users"));
    platform::SetProgramPath(dir_ / "prog/pbtavo");
    setenv("PB", (dir_ / "pb").c_str(), 1);
    unsetenv("TAVO_SITEKEYS");
    platform::SetFreeMemory(64u << 20);
    platform::SetClock(&clock_);
  }
  void TearDown() override {
    platform::SetClock(nullptr);
    platform::SetFreeMemory(std::nullopt);
    unsetenv("PB");
  }

  void Today(int year, int month = 12, int day = 31) {
    clock_.now = {year, month, day, 3, 0, 0, 0};
  }

  // The users of kSiteUsers with the year's spill, or, when `spilled` is
  // false, as the mend leaves them (attributes at the site's values).
  std::vector<SiteUser> Callers(const SpillYear& y, bool spilled) const {
    std::vector<SiteUser> users;
    for (const char* name : kSiteUsers) {
      SiteUser user = MakeSiteUser(name, 50, "12-31-40");
      if (spilled) {
        PutLastDate(user.bbs, y.spilled);
      } else {
        PutLastDate(user.bbs, y.mended);
        user.bbs.SetAttributes1(settings_.Attributes1());
        if (std::string(y.spilled).size() == 10) user.bbs.SetAttributes2(settings_.Attributes2());
      }
      users.push_back(user);
    }
    return users;
  }

  void WriteNetwork(int year) {
    const kit::PackedDate running = kit::TextToDate("06-30-" + std::to_string(year + 1));
    const kit::PackedDate runOut = kit::TextToDate("01-01-" + std::to_string(year));
    WriteCompiledDatabase(dir_ / "work/USERS.TVO", {{"Refreshed User", 1234567, 30, running, 1},
                                                    {"Renewed User", 1234568, 31, running, 4},
                                                    {"Sam Sysop%12%", 2000345, 99, running, 1},
                                                    {"Mode Zero", 1234569, 32, running, 0},
                                                    {"Demoted User", 1234570, 33, runOut, 2}});
  }

  fs::path Users() const { return dir_ / "pb/users"; }

  TempDir dir_;
  formats::ConverterSettings settings_;
  FixedClock clock_;
  platform::ScriptedConsole console_;
};

// A run on the spilled base ends byte for byte as the same run on a base
// without the spill, every user mended and counted; --undo brings the spill
// back as it was.
TEST_F(YearOverflowSite, ARunMendsEveryUserAsIfTheBaseHadNoSpill) {
  for (const SpillYear& y : kYears) {
    SCOPED_TRACE(Name(y));
    fs::remove(dir_ / "logs/PBTAVO.LOG");
    Today(y.year);
    WriteNetwork(y.year);
    WriteProBoardFiles(Users(), WithOwnXIrecords(Callers(y, false)));
    ASSERT_EQ(RunConverter(), 0) << console_.Screen();
    const auto reference = ProBoardFileBytes(Users());

    WriteProBoardFiles(Users(), WithOwnXIrecords(Callers(y, true)));
    const auto spilled = ProBoardFileBytes(Users());
    ASSERT_EQ(RunConverter(), 0) << console_.Screen();
    EXPECT_EQ(ProBoardFileBytes(Users()), reference);
    EXPECT_NE(console_.Screen().find("6 users mended from the BBS's year overflow"),
              std::string::npos)
        << console_.Screen();
    const std::string log = ReadText(dir_ / "logs/PBTAVO.LOG");
    EXPECT_NE(log.find("6 users mended from the BBS's year overflow\r\n\r\n"), std::string::npos)
        << log;

    ASSERT_EQ(RunUndo(), 0) << console_.Screen();
    EXPECT_EQ(ProBoardFileBytes(Users()), spilled);
  }
}

// --mend-only leaves the base exactly as a base without the spill, converts
// nobody, and its --undo puts the spill back; with nothing left to mend it
// writes nothing, not even its undo.
TEST_F(YearOverflowSite, MendOnlyMendsAndNothingElse) {
  for (const SpillYear& y : kYears) {
    SCOPED_TRACE(Name(y));
    fs::remove(dir_ / "logs/PBTAVO.LOG");
    Today(y.year);
    WriteNetwork(y.year);
    WriteProBoardFiles(Users(), WithOwnXIrecords(Callers(y, false)));
    const auto reference = ProBoardFileBytes(Users());
    WriteProBoardFiles(Users(), WithOwnXIrecords(Callers(y, true)));
    const auto spilled = ProBoardFileBytes(Users());

    ASSERT_EQ(RunConverter(RunOptions{.mendOnly = true}), 0) << console_.Screen();
    EXPECT_EQ(ProBoardFileBytes(Users()), reference);
    const auto undo = ReadBytes(dir_ / "prog/PBTAVO.UND");
    ASSERT_EQ(RunConverter(RunOptions{.mendOnly = true}), 0) << console_.Screen();
    EXPECT_NE(console_.Screen().find("0 users mended"), std::string::npos) << console_.Screen();
    EXPECT_EQ(ReadBytes(dir_ / "prog/PBTAVO.UND"), undo);
    EXPECT_EQ(ProBoardFileBytes(Users()), reference);

    ASSERT_EQ(RunUndo(), 0) << console_.Screen();
    EXPECT_EQ(ProBoardFileBytes(Users()), spilled);
  }
}

// Records that look almost like the spill, and a spill dated after today,
// are left to the byte by both passes.
TEST_F(YearOverflowSite, LookalikesAreLeftAlone) {
  Today(2027, 1, 5);
  WriteCompiledDatabase(dir_ / "work/USERS.TVO", {});
  std::vector<SiteUser> users;
  for (const char* text : {"05-17-26", "05-17-026", "05-17-12A", "05-17--099", "05-17-1128",
                           "02-30-126", "01-06-127", "05-17--128", "05-17-12"}) {
    users.push_back(MakeSiteUser(std::string("Look ") + text, 50, "12-31-40"));
    PutLastDate(users.back().bbs, text);
  }
  WriteProBoardFiles(Users(), users);
  const auto before = ProBoardFileBytes(Users());
  ASSERT_EQ(RunConverter(RunOptions{.mendOnly = true}), 0) << console_.Screen();
  EXPECT_EQ(ProBoardFileBytes(Users()), before);
  EXPECT_FALSE(fs::exists(dir_ / "prog/PBTAVO.UND"));
  ASSERT_EQ(RunConverter(), 0) << console_.Screen();
  EXPECT_EQ(ProBoardFileBytes(Users()), before) << "none of them is in USERS.TVO";
  EXPECT_EQ(console_.Screen().find("mended"), std::string::npos) << console_.Screen();
}

// ONLINE.PRO with two callers on (and a node left empty between them): both
// are left as they are, spill and all, and named in one line; everyone else
// is converted as without them. The dry run says the same.
TEST_F(YearOverflowSite, CallersOnlineAreLeftForTheNextRun) {
  const SpillYear& y = kYears[1];
  Today(y.year);
  WriteNetwork(y.year);
  std::vector<std::uint8_t> online(3 * kOnlineRecordSize, 0);
  const std::string names[] = {"RENEWED USER", "", "Refreshed User"};
  for (std::size_t n = 0; n < 3; ++n) {
    std::copy(names[n].begin(), names[n].end(), online.begin() + std::ptrdiff_t(n * 64));
  }
  online[kOnlineRecordSize + 54] = 0xFE;  // the empty node's status, -2
  online[kOnlineRecordSize + 55] = 0xFF;

  // Without the callers: what the others come to.
  WriteProBoardFiles(Users(), WithOwnXIrecords(Callers(y, true)));
  ASSERT_EQ(RunConverter(), 0) << console_.Screen();
  const std::vector<BbsUser> withoutCallers = ReadBbsUsers(Users());
  const std::vector<formats::PbUser> pbWithoutCallers = ReadPbUsers(Users());

  WriteProBoardFiles(Users(), WithOwnXIrecords(Callers(y, true)));
  const std::vector<BbsUser> before = ReadBbsUsers(Users());
  const std::vector<formats::PbUser> pbBefore = ReadPbUsers(Users());
  WriteBytes(dir_ / "pb/ONLINE.PRO", online);
  const auto untouched = ProBoardFileBytes(Users());
  const std::string warning = "2 users online left for the next run: RENEWED USER, Refreshed User";
  ASSERT_EQ(RunConverter(RunOptions{.dryRun = true, .list = true}), 0) << console_.Screen();
  EXPECT_NE(console_.Screen().find(warning), std::string::npos) << console_.Screen();
  EXPECT_NE(console_.Screen().find("4 users would be mended"), std::string::npos);
  EXPECT_EQ(ProBoardFileBytes(Users()), untouched);

  ASSERT_EQ(RunConverter(), 0) << console_.Screen();
  EXPECT_NE(console_.Screen().find(warning), std::string::npos) << console_.Screen();
  EXPECT_NE(console_.Screen().find("4 users mended"), std::string::npos) << console_.Screen();
  const std::vector<BbsUser> after = ReadBbsUsers(Users());
  const std::vector<formats::PbUser> pbAfter = ReadPbUsers(Users());
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t k = 0; k < after.size(); ++k) {
    SCOPED_TRACE(kSiteUsers[k]);
    const bool on = k < 2;
    EXPECT_EQ(after[k].bytes, on ? before[k].bytes : withoutCallers[k].bytes);
    EXPECT_EQ(pbAfter[k].bytes, on ? pbBefore[k].bytes : pbWithoutCallers[k].bytes);
  }

  // --mend-only leaves them too, and says so.
  WriteProBoardFiles(Users(), WithOwnXIrecords(Callers(y, true)));
  ASSERT_EQ(RunConverter(RunOptions{.mendOnly = true}), 0) << console_.Screen();
  EXPECT_NE(console_.Screen().find(warning), std::string::npos) << console_.Screen();
  const std::vector<BbsUser> mended = ReadBbsUsers(Users());
  EXPECT_EQ(mended[0].bytes, before[0].bytes);
  EXPECT_EQ(mended[1].bytes, before[1].bytes);
  EXPECT_NE(mended[2].bytes, before[2].bytes);
}

// The built pbtavo on a base where every other caller carries the spill of
// a call in 2026 (before today, whatever the machine's clock says now).
class MendOnlyProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<SiteUser> callers;
    for (int i = 0; i < 400; ++i) {
      callers.push_back(MakeSiteUser("Caller " + std::to_string(i), 10));
      if (i % 2 == 0) PutLastDate(callers.back().bbs, i % 4 == 0 ? "03-02-126" : "11-30-125");
    }
    site_.Build(callers, {{"Caller 0", 1234567, 30, DaysFromToday(100), 1}});
    ASSERT_EQ(site_.Pbtavo("--mend-only").code, 0);
    mended_ = ProBoardFileBytes(site_.Users());
    site_.Restore();
  }
  SiteRun site_;
  std::vector<std::vector<std::uint8_t>> mended_;
};

// Ended at each of its writes as a power loss would end it, the files are
// never left for a later pass to misread: the next pass ends as one that was
// never stopped.
TEST_F(MendOnlyProgram, EndedAtEveryWriteTheNextPassFinishesIt) {
  bool completed = false;
  for (int n = 1; !completed && n < 200; ++n) {
    SCOPED_TRACE("ended at write " + std::to_string(n));
    site_.Restore();
    SiteRunResult r =
        site_.Pbtavo("--mend-only -q", "TAVO_EXIT_AT_WRITE=" + std::to_string(n) + " exec");
    completed = r.code == 0;
    ASSERT_TRUE(completed || r.code == platform::kExitAtWriteStatus) << r.code << r.out << r.err;
    EXPECT_TRUE(FilesInStep(site_.Users(), true));
    ASSERT_EQ(site_.Pbtavo("--mend-only -q").code, 0);
    EXPECT_EQ(ProBoardFileBytes(site_.Users()), mended_);
  }
  EXPECT_TRUE(completed);
}

// Quiet, a pass says only what it mended; with nothing to mend it says
// nothing at all.
TEST_F(MendOnlyProgram, QuietUnlessItMended) {
  SiteRunResult first = site_.Pbtavo("--mend-only -q");
  ASSERT_EQ(first.code, 0) << first.out << first.err;
  EXPECT_EQ(first.out, "200 users mended from the BBS's year overflow\n");
  SiteRunResult again = site_.Pbtavo("--mend-only -q");
  ASSERT_EQ(again.code, 0) << again.out << again.err;
  EXPECT_EQ(again.out, "");
  EXPECT_EQ(ProBoardFileBytes(site_.Users()), mended_);

  // A caller on another node is no reason to speak; one whose spill is
  // left for the next pass is.
  auto online = [&](const std::string& name) {
    std::vector<std::uint8_t> bytes(2 * kOnlineRecordSize, 0);
    std::copy(name.begin(), name.end(), bytes.begin() + std::ptrdiff_t(kOnlineRecordSize));
    WriteBytes(site_.Pb() / kOnlineFileName, bytes);
  };
  online("Caller 1");
  SiteRunResult otherNode = site_.Pbtavo("--mend-only -q");
  ASSERT_EQ(otherNode.code, 0) << otherNode.out << otherNode.err;
  EXPECT_EQ(otherNode.out, "");
  site_.Restore();
  online("Caller 2");
  SiteRunResult leftOne = site_.Pbtavo("--mend-only -q");
  ASSERT_EQ(leftOne.code, 0) << leftOne.out << leftOne.err;
  EXPECT_EQ(leftOne.out,
            "1 user online left for the next run: Caller 2\n"
            "199 users mended from the BBS's year overflow\n");
}

// The dry run lists each user it would mend, his record counted from 0 as
// XIrecord counts them, before what it would convert, and writes nothing.
// An ONLINE.PRO that is there but cannot be read is no proof that nobody is
// on: the pass mends, and says in a line that it did not know.
TEST_F(MendOnlyProgram, AnOnlineFileThatCannotBeReadIsSaid) {
  fs::create_directory(site_.Pb() / kOnlineFileName);
  SiteRunResult pass = site_.Pbtavo("--mend-only -q");
  ASSERT_EQ(pass.code, 0) << pass.out << pass.err;
  EXPECT_EQ(pass.out,
            "ONLINE.PRO cannot be read: callers online may lose this run's writes\n"
            "200 users mended from the BBS's year overflow\n");
  EXPECT_EQ(ProBoardFileBytes(site_.Users()), mended_);
}

TEST_F(MendOnlyProgram, DryRunListsTheMendsByRecordFromZero) {
  SiteRunResult dry = site_.Pbtavo("--dry-run --list");
  ASSERT_EQ(dry.code, 0) << dry.out << dry.err;
  EXPECT_NE(dry.out.find("200 users would be mended from the BBS's year overflow"),
            std::string::npos)
      << dry.out;
  std::vector<std::string> mends;
  std::istringstream lines(dry.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.size() > 49 && line.substr(45, 4) == "mend") mends.push_back(line);
  }
  ASSERT_EQ(mends.size(), 200u) << dry.out;
  EXPECT_EQ(mends[0].substr(0, 49), "Caller 0                                  0  mend");
  EXPECT_EQ(mends[1].substr(0, 49), "Caller 2                                  2  mend");
  EXPECT_EQ(mends[199].substr(0, 49), "Caller 398                              398  mend");
  const std::size_t refresh = dry.out.find("refresh");
  ASSERT_NE(refresh, std::string::npos);
  EXPECT_GT(refresh, dry.out.find(mends.back())) << "the mends come first";
  EXPECT_TRUE(SameUserFiles(site_.Users(), site_.Original()));
}

// Passes started together, a conversion among them: each takes the site in
// turn or is refused at once, and the files end mended and converted as by
// one pass after the other.
TEST_F(MendOnlyProgram, PassesStartedTogetherLoseNothing) {
  ASSERT_EQ(site_.Pbtavo().code, 0);
  const auto converted = ProBoardFileBytes(site_.Users());
  site_.Restore();
  std::string script;
  const char* arguments[] = {"--mend-only", "", "--mend-only"};
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i);
    script += site_.Command(arguments[i], "exec", site_.Root() / ("out" + n),
                            site_.Root() / ("err" + n)) +
              "; echo $? > " + testsupport::ShellQuoted((site_.Root() / ("code" + n)).string()) +
              " & ";
  }
  testsupport::Shell(script + "wait");
  bool convertRefused = false;
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i);
    const int code = std::atoi(ReadText(site_.Root() / ("code" + n)).c_str());
    ASSERT_TRUE(code == 0 || code == 1) << code << ReadText(site_.Root() / ("out" + n));
    if (i == 1) convertRefused = code == 1;
  }
  EXPECT_TRUE(FilesInStep(site_.Users(), true));
  if (convertRefused) {
    ASSERT_EQ(site_.Pbtavo().code, 0);
  }
  EXPECT_EQ(ProBoardFileBytes(site_.Users()), converted);
}

// A damaged ONLINE.PRO of a terabyte (sparse, so it costs no disk) is read
// as far as a BBS has nodes: the callers of its first nodes still count.
TEST(OnlineCallers, AHugeFileIsReadAsFarAsNodesGo) {
  TempDir dir;
  const fs::path file = dir.path() / kOnlineFileName;
  WriteBytes(file, std::vector<std::uint8_t>{'C', 'o', 'v', 'y'});
  fs::resize_file(file, std::uintmax_t(1) << 40);
  setenv("PB", dir.path().c_str(), 1);
  const OnlineCallers callers = OnlineCallers::Read();
  unsetenv("PB");
  EXPECT_EQ(callers.WarningLine(), "1 user online left for the next run: Covy");
}

TEST(OnlineCallers, NamesOfTheNodesInUse) {
  std::string bytes(4 * kOnlineRecordSize + 20, '\0');
  bytes.replace(0, 4, "Covy");
  bytes.replace(2 * kOnlineRecordSize, 9, "Perm User");
  bytes.replace(3 * kOnlineRecordSize, 4, "COVY");   // on two nodes at once
  bytes.replace(4 * kOnlineRecordSize, 5, "Cut X");  // a cut last record
  const OnlineCallers callers = OnlineCallers::FromBytes(bytes);
  EXPECT_EQ(callers.WarningLine(), "3 users online left for the next run: Covy, Perm User, Cut X");
  EXPECT_TRUE(callers.Has("perm user"));
  EXPECT_FALSE(callers.Has("Perm"));
  EXPECT_FALSE(callers.Has(""));
  EXPECT_TRUE(OnlineCallers::FromBytes(std::string(3 * kOnlineRecordSize, '\0')).Empty());
  EXPECT_TRUE(OnlineCallers::FromBytes("").Empty());
}

}  // namespace
}  // namespace converter::testing
