// One pbtavo at a time at a site: a run started while another holds the
// site refuses at once and touches nothing - above all not the journal of the
// run under way, which it would otherwise take for one left behind.

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "converter/converter_run.h"
#include "converter/site_start.h"
#include "platform/file_name_lock.h"
#include "platform/record_file.h"
#include "site_run.h"
#include "test-support/unusual_files.h"

namespace converter::testing {
namespace {

using platform::FileNameLock;
using platform::LockMode;
using platform::LockResult;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Messages that name long paths wrap at the screen's 80 columns.
std::string WithoutBlanks(std::string text) {
  std::erase_if(text, [](char c) { return c == ' ' || c == '\n'; });
  return text;
}

class SiteLockTest : public ::testing::Test, public SiteRun {};

// A run cut short leaves its journal; while a run holds the site (here the
// test, as a run under way would), another run leaves that journal and the
// files alone, whichever of the two directories is held; once the site is
// free, the next run plays the journal back and converts.
TEST_F(SiteLockTest, ARunRefusedWhileTheSiteIsHeldLeavesTheJournalAndTheFilesAlone) {
  Build(30, 90);
  const fs::path done = Root() / "users.done";
  ASSERT_EQ(Pbtavo().code, 0);
  fs::copy(Users(), done);
  Restore();
  ASSERT_EQ(Pbtavo("", "TAVO_EXIT_AT_WRITE=6 exec").code, platform::kExitAtWriteStatus);
  ASSERT_TRUE(fs::exists(Journal()));
  const std::vector<std::uint8_t> journal = ReadBytes(Journal());
  const auto files = ProBoardFileBytes(Users());

  struct Held {
    const char* what;
    fs::path file;
  } cases[] = {{"settings", Prog() / "PBTAVO.CFG"}, {"user files", Users() / "USERS.BBS"}};
  for (const Held& held : cases) {
    SCOPED_TRACE(held.what);
    FileNameLock holder;
    ASSERT_EQ(holder.Lock(held.file.string(), LockMode::Exclusive, 0), LockResult::Locked);
    SiteRunResult r = Pbtavo();
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    EXPECT_TRUE(
        Contains(WithoutBlanks(r.out),
                 WithoutBlanks("ERROR: another PBTAVO is converting this site (" +
                               std::string(held.what) + " in " + held.file.parent_path().string())))
        << r.out;
    EXPECT_TRUE(Contains(WithoutBlanks(r.out), "tryagainlater")) << r.out;
    EXPECT_TRUE(r.err.empty()) << r.err;
    EXPECT_EQ(ReadBytes(Journal()), journal);
    EXPECT_EQ(ProBoardFileBytes(Users()), files);
    EXPECT_FALSE(fs::exists(Work() / "PBTAVO.LOG"));
  }

  SiteRunResult r = Pbtavo();
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  // The cut run put right first: its batch under way, or the run whole.
  EXPECT_TRUE(Contains(r.out, kRolledBackLine) || Contains(r.out, kCutRunTakenBackLine)) << r.out;
  EXPECT_FALSE(fs::exists(Journal()));
  EXPECT_TRUE(SameUserFiles(Users(), done));
}

// The same while the journal is gone: the held user files are refused once
// CONFIG.PRO has named them, before any of them is opened.
TEST_F(SiteLockTest, HeldUserFilesAreRefusedBeforeTheyAreRead) {
  Build(30, 90);
  // A run for the undo to take back.
  ASSERT_EQ(Pbtavo().code, 0);
  fs::remove(Work() / "PBTAVO.LOG");
  const auto files = ProBoardFileBytes(Users());
  const std::vector<std::uint8_t> undo = ReadBytes(Prog() / "PBTAVO.UND");
  FileNameLock holder;
  ASSERT_EQ(holder.Lock((Users() / "USERS.BBS").string(), LockMode::Exclusive, 0),
            LockResult::Locked);
  for (const char* arguments : {"", "--rebuild-index", "--undo"}) {
    SCOPED_TRACE(arguments);
    SiteRunResult r = Pbtavo(arguments);
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    EXPECT_TRUE(Contains(WithoutBlanks(r.out), WithoutBlanks("(user files in " + Users().string())))
        << r.out;
    EXPECT_FALSE(Contains(r.out, "Memory space required")) << r.out;
    EXPECT_EQ(ProBoardFileBytes(Users()), files);
    EXPECT_FALSE(fs::exists(Work() / "PBTAVO.LOG"));
    EXPECT_EQ(ReadBytes(Prog() / "PBTAVO.UND"), undo);
  }
}

// A site that keeps PBTAVO.CFG beside the user files holds one directory: the
// run must not wait for its own lock.
TEST_F(SiteLockTest, SettingsBesideTheUserFilesAreOneDirectoryToHold) {
  Build(30, 90);
  for (const char* name : {"pbtavo", "PBTAVO.CFG", "SITEKEYS.CFG"}) {
    fs::rename(Prog() / name, Users() / name);
  }
  const std::string program = (Users() / "pbtavo").string();
  testsupport::ShellOutcome r =
      testsupport::Shell("cd " + testsupport::ShellQuoted(Work().string()) +
                         " && PB=" + testsupport::ShellQuoted(Pb().string()) + " " +
                         testsupport::ShellQuoted(program));
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(Contains(r.output, "New users were added to database.")) << r.output;
}

// Runs started together, as a timer firing during a run by hand starts them:
// each either converts or refuses in its line; the base is never out of step,
// and once the refused ones are run again the files are those of as many
// runs one after the other.
TEST_F(SiteLockTest, RunsStartedTogetherTakeTurnsAndLoseNothing) {
  Build(1500, 4500);
  constexpr int kRuns = 3;
  const fs::path done = Root() / "users.done";
  for (int i = 0; i < kRuns; ++i) ASSERT_EQ(Pbtavo().code, 0);
  fs::copy(Users(), done);

  unsigned seed = std::random_device()();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> milliseconds(0, 40);
  int refusedInAll = 0;
  for (int attempt = 0; attempt < 4; ++attempt) {
    Restore();
    std::string script;
    for (int i = 0; i < kRuns; ++i) {
      const std::string n = std::to_string(i);
      script += "(sleep 0.0" + std::to_string(milliseconds(random) / 10) + "; " +
                Command("", "exec", Root() / ("out" + n), Root() / ("err" + n)) + "; echo $? > " +
                testsupport::ShellQuoted((Root() / ("code" + n)).string()) + ") & ";
    }
    testsupport::Shell(script + "wait");
    int refused = 0;
    for (int i = 0; i < kRuns; ++i) {
      const std::string n = std::to_string(i);
      const int code = std::atoi(ReadText(Root() / ("code" + n)).c_str());
      const std::string out = ReadText(Root() / ("out" + n));
      ASSERT_TRUE(code == 0 || code == 1) << code << out << ReadText(Root() / ("err" + n));
      if (code == 1) {
        EXPECT_TRUE(Contains(WithoutBlanks(out), "anotherPBTAVOisconvertingthissite")) << out;
        ++refused;
      }
    }
    EXPECT_TRUE(FilesInStep(Users(), true));
    EXPECT_FALSE(fs::exists(Journal()));
    for (int i = 0; i < refused; ++i) ASSERT_EQ(Pbtavo().code, 0);
    EXPECT_TRUE(SameUserFiles(Users(), done));
    refusedInAll += refused;
  }
  // Not a requirement, but a test that never saw two runs meet tested little.
  if (refusedInAll == 0) std::printf("no run was refused in this series\n");
}

}  // namespace
}  // namespace converter::testing
