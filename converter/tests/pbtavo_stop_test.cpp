// The built pbtavo cut short - by a signal to stop, by a file that can grow
// no further, killed at any moment or ended at any of its writes as a power
// loss would end it - leaves the five ProBoard files so that the next run
// ends them byte for byte as a run that was never cut short, and a run that
// failed is neither counted nor logged.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <random>

#include "converter/batch_journal.h"
#include "converter/converter_run.h"
#include "platform/file_name_lock.h"
#include "platform/record_file.h"
#include "site_fixture.h"

namespace converter::testing {

using formats::kBbsUserSize;
using formats::kBbsUserXiSize;
using formats::kUserFileNames;

namespace {

std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::vector<SiteUser> Callers(int n) {
  std::vector<SiteUser> users;
  for (int i = 0; i < n; ++i) users.push_back(MakeSiteUser("Caller " + std::to_string(i), 10));
  return users;
}

// Every third packet a known caller, the others newcomers.
std::vector<TvoUser> Packets(int siteUsers, int n) {
  std::vector<TvoUser> users;
  users.reserve(std::size_t(n));
  for (int i = 0; i < n; ++i) {
    std::string name =
        i % 3 == 0 ? "Caller " + std::to_string(i % siteUsers) : "Newcomer " + std::to_string(i);
    users.push_back({name, 1000000 + i, 30, DaysFromToday(100), std::uint8_t(i % 6 == 0 ? 3 : 1)});
  }
  return users;
}

// A site as the end-to-end run test lays it out; the user files are kept
// pristine in users.orig/ so that every run starts from them.
class PbtavoStop : public ::testing::Test {
 public:
  void Build(int siteUsers, int packets) {
    StartKit();
    for (const char* d : {"prog", "pb", "pb/users", "users.orig", "work"})
      fs::create_directories(dir_.path() / d);
    fs::create_symlink(fs::path(TAVO_BIN_DIR) / "pbtavo", Prog() / "pbtavo");
    formats::ConverterSettings s = TestSettings(12);
    WriteBytes(Prog() / "PBTAVO.CFG", {s.bytes.begin(), s.bytes.end()});
    WriteSiteKeys(Prog() / "SITEKEYS.CFG", "SITE12=55501234\n");
    WriteBytes(Pb() / "CONFIG.PRO", ConfigPro(Users().string()));
    WriteProBoardFiles(Original(), Callers(siteUsers));
    WriteCompiledDatabase(Work() / "USERS.TVO", Packets(siteUsers, packets));
  }

  fs::path Prog() const { return dir_.path() / "prog"; }
  fs::path Pb() const { return dir_.path() / "pb"; }
  fs::path Users() const { return dir_.path() / "pb/users"; }
  fs::path Original() const { return dir_.path() / "users.orig"; }
  fs::path Work() const { return dir_.path() / "work"; }

  void Restore() {
    fs::remove_all(Users());
    fs::copy(Original(), Users());
    fs::remove(Work() / "PBTAVO.LOG");
  }

  // pbtavo started through `launcher` (a shell prefix that ends in exec);
  // its exit status, or 128 + the signal that ended it.
  int Run(const std::string& launcher) {
    std::string command = "cd " + Quoted(Work().string()) +
                          " && export PB=" + Quoted(Pb().string()) + " && " + launcher + " " +
                          Quoted((Prog() / "pbtavo").string()) + " > " +
                          Quoted((dir_.path() / "stdout").string()) + " 2> " +
                          Quoted((dir_.path() / "stderr").string()) + " < /dev/null";
    int status = std::system(("sh -c " + Quoted(command)).c_str());
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Out() const { return ReadText(dir_.path() / "stdout"); }
  std::string Err() const { return ReadText(dir_.path() / "stderr"); }
  fs::path Journal() const { return Prog() / kJournalFileName; }

  // The five files as a run from the pristine site leaves them, kept in
  // users.done/.
  fs::path Uninterrupted() {
    Restore();
    EXPECT_EQ(Run("exec"), 0) << Err();
    EXPECT_FALSE(fs::exists(Journal()));
    fs::path done = dir_.path() / "users.done";
    fs::copy(Users(), done);
    return done;
  }

  // After a run cut short: the next run (itself ended at its write
  // `againAt` first, unless 0) must end the site as `uninterrupted`. True
  // when it found a journal to play back.
  bool RerunEndsAs(const fs::path& uninterrupted, long againAt = 0) {
    // timeout's SIGKILL takes timeout itself down at once, so the run it
    // killed may still be ending, its lock on the site still held; a rerun
    // would be refused rightly.
    platform::FileNameLock gone;
    EXPECT_EQ(gone.Lock((Prog() / "PBTAVO.CFG").string(), platform::LockMode::Exclusive, 10000),
              platform::LockResult::Locked);
    gone.Unlock();
    if (againAt > 0) Run("TAVO_EXIT_AT_WRITE=" + std::to_string(againAt) + " exec");
    bool leftBehind = fs::exists(Journal());
    EXPECT_EQ(Run("exec"), 0) << Out() << Err();
    bool rolledBack = Out().find(kRolledBackLine) != std::string::npos;
    EXPECT_TRUE(leftBehind || !rolledBack);
    EXPECT_FALSE(fs::exists(Journal()));
    EXPECT_TRUE(FilesInStep(Users(), true));
    EXPECT_TRUE(SameFiles(Users(), uninterrupted));
    return rolledBack;
  }

  // The five files of both directories byte for byte, read a piece at a
  // time: a large site's are hundreds of MiB.
  static ::testing::AssertionResult SameFiles(const fs::path& a, const fs::path& b) {
    for (const char* name : kUserFileNames) {
      std::ifstream x(a / name, std::ios::binary), y(b / name, std::ios::binary);
      std::vector<char> p(1 << 20), q(1 << 20);
      while (x && y) {
        x.read(p.data(), std::streamsize(p.size()));
        y.read(q.data(), std::streamsize(q.size()));
        if (x.gcount() != y.gcount() || !std::equal(p.begin(), p.begin() + x.gcount(), q.begin())) {
          return ::testing::AssertionFailure() << name << " differs";
        }
      }
      if (bool(x) != bool(y)) return ::testing::AssertionFailure() << name << " differs";
    }
    return ::testing::AssertionSuccess();
  }

  TempDir dir_;
};

// Ended at each write system call of the run in turn - the writes of the
// journal, of the five files, their syncs, the journal's removal - and once
// more during the playback of what it left: a site of two batches (the
// first committed before the second begins) ends as if nothing happened.
TEST_F(PbtavoStop, EndedAtEveryWriteTheNextRunEndsAsAnUninterruptedOne) {
  Build(30, 4500);
  fs::path uninterrupted = Uninterrupted();
  bool completed = false, playedBack = false;
  for (long n = 1; !completed && n < 2000; ++n) {
    SCOPED_TRACE("ended at write " + std::to_string(n));
    Restore();
    int code = Run("TAVO_EXIT_AT_WRITE=" + std::to_string(n) + " exec");
    completed = code == 0;
    ASSERT_TRUE(completed || code == platform::kExitAtWriteStatus) << code << Err();
    playedBack = RerunEndsAs(uninterrupted, n % 3 == 0 ? n % 7 + 1 : 0) || playedBack;
  }
  EXPECT_TRUE(completed);
  EXPECT_TRUE(playedBack);
}

// The same at writes picked at random over a run of 150000 packets in three
// batches.
TEST_F(PbtavoStop, EndedAtRandomWritesOfALargeRunTheNextRunEndsAsAnUninterruptedOne) {
  Build(2000, 150000);
  fs::path uninterrupted = Uninterrupted();
  unsigned seed = std::random_device()();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  // Some 1100 writes from start to end.
  std::uniform_int_distribution<long> write(1, 1200);
  for (int i = 0; i < 8; ++i) {
    long n = write(random);
    SCOPED_TRACE("ended at write " + std::to_string(n));
    Restore();
    int code = Run("TAVO_EXIT_AT_WRITE=" + std::to_string(n) + " exec");
    ASSERT_TRUE(code == 0 || code == platform::kExitAtWriteStatus) << code << Err();
    RerunEndsAs(uninterrupted);
  }
}

// Real kills, at random moments of a run of some 200 ms.
TEST_F(PbtavoStop, KilledAtRandomMomentsTheNextRunEndsAsAnUninterruptedOne) {
  Build(2000, 150000);
  fs::path uninterrupted = Uninterrupted();
  unsigned seed = std::random_device()();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> milliseconds(1, 220);
  for (int i = 0; i < 24; ++i) {
    int after = milliseconds(random);
    SCOPED_TRACE("killed after " + std::to_string(after) + " ms");
    Restore();
    char seconds[16];
    std::snprintf(seconds, sizeof seconds, "%d.%03d", after / 1000, after % 1000);
    int code = Run(std::string("exec timeout -s KILL ") + seconds);
    ASSERT_TRUE(code == 0 || code == 128 + SIGKILL || code == 137) << code << Err();
    RerunEndsAs(uninterrupted);
  }
}

// A journal whose files are not there, or shorter than it says, is not
// played back onto them: the run stops before it changes anything.
TEST_F(PbtavoStop, AJournalThatDoesNotFitTheFilesStopsTheRun) {
  Build(30, 200);
  Restore();
  ASSERT_EQ(Run("TAVO_EXIT_AT_WRITE=6 exec"), platform::kExitAtWriteStatus);
  ASSERT_TRUE(fs::exists(Journal()));
  std::vector<std::uint8_t> journal = ReadBytes(Journal());
  for (const char* change : {"shorter", "missing"}) {
    SCOPED_TRACE(change);
    Restore();
    if (std::string(change) == "shorter") {
      fs::resize_file(Users() / "USERSXI.BBS", kBbsUserXiSize);
    } else {
      fs::remove(Users() / "LASTREAD.BBS");
    }
    WriteBytes(Journal(), journal);
    std::vector<std::vector<std::uint8_t>> before;
    for (const char* name : {"USERS.BBS", "USERSPB.BBS", "USERSIDX.BBS"}) {
      before.push_back(ReadBytes(Users() / name));
    }
    EXPECT_EQ(Run("exec"), 1);
    EXPECT_NE(Out().find(kJournalMismatch), std::string::npos) << Out();
    EXPECT_EQ(ReadBytes(Journal()), journal);
    std::vector<std::vector<std::uint8_t>> after;
    for (const char* name : {"USERS.BBS", "USERSPB.BBS", "USERSIDX.BBS"}) {
      after.push_back(ReadBytes(Users() / name));
    }
    EXPECT_TRUE(after == before);
  }
}

// SIGTERM at moments from the start of the run to its end: whatever was
// converted by then is in all five files, each index entry on its user.
TEST_F(PbtavoStop, TerminatedAtAnyMomentLeavesTheFilesInStep) {
  Build(2000, 300000);
  for (const char* after : {"0.01", "0.05", "0.1", "0.2", "0.3", "0.5", "0.8"}) {
    Restore();
    int code = Run(std::string("exec timeout -s TERM ") + after);
    EXPECT_TRUE(code == 0 || code == 124) << "after " << after << "s: " << code << Err();
    EXPECT_TRUE(FilesInStep(Users(), true)) << "after " << after << "s";
    if (code == 124) {
      EXPECT_FALSE(fs::exists(Work() / "PBTAVO.LOG"));
    }
  }
}

// USERS.BBS that cannot grow beyond a limit, reached in the last commit of
// the run or halfway through a batch: the run stops with the write error,
// shows no counts and logs nothing; the batch leaves all five files again,
// its known users' changes with it, and the next run ends the site exactly
// as one that was never stopped.
struct SizeLimit {
  const char* name;
  int newcomers;
  int recordsThatFit;
};

void PrintTo(const SizeLimit& limit, std::ostream* out) {
  *out << limit.name << " (" << limit.newcomers << " newcomers, " << limit.recordsThatFit
       << " records fit)";
}

class PbtavoFileLimit : public PbtavoStop, public ::testing::WithParamInterface<SizeLimit> {};

TEST_P(PbtavoFileLimit, StopsWithTheWriteErrorAndLeavesTheFilesInStep) {
  const SizeLimit& limit = GetParam();
  Build(20, limit.newcomers * 3 / 2);
  Restore();
  std::vector<std::vector<std::uint8_t>> original = ProBoardFileBytes(Users());
  ASSERT_EQ(Run("exec"), 0) << Err();
  std::vector<std::vector<std::uint8_t>> uninterrupted = ProBoardFileBytes(Users());

  Restore();
  std::uintmax_t bytes = fs::file_size(Users() / "USERS.BBS") +
                         std::uintmax_t(limit.recordsThatFit) * kBbsUserSize + 300;
  // Ignored, the signal of the limit turns into the write error it stands for.
  int code = Run("trap '' XFSZ; exec prlimit --fsize=" + std::to_string(bytes));
  EXPECT_EQ(code, 101) << Out() << Err();
  EXPECT_NE(Err().find("Runtime error 101"), std::string::npos) << Err();
  EXPECT_EQ(Out().find("New users were added"), std::string::npos) << Out();
  EXPECT_FALSE(fs::exists(Work() / "PBTAVO.LOG"));
  EXPECT_TRUE(FilesInStep(Users(), true));
  // The run is one batch: undone whole, the known users' changes with it.
  EXPECT_TRUE(ProBoardFileBytes(Users()) == original);
  EXPECT_FALSE(fs::exists(Journal()));

  ASSERT_EQ(Run("exec"), 0) << Err();
  EXPECT_TRUE(ProBoardFileBytes(Users()) == uninterrupted);
}

INSTANTIATE_TEST_SUITE_P(Cases, PbtavoFileLimit,
                         ::testing::Values(SizeLimit{"InTheLastCommit", 100, 50},
                                           SizeLimit{"HalfwayThroughABatch", 3000, 1500}),
                         [](const ::testing::TestParamInfo<SizeLimit>& test) {
                           return std::string(test.param.name);
                         });

}  // namespace
}  // namespace converter::testing
