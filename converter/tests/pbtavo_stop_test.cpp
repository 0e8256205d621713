// The built pbtavo cut short - by a signal to stop, by a file that can grow
// no further, killed at any moment or ended at any of its writes as a power
// loss would end it - leaves the five ProBoard files so that the journal it
// left puts them back as the batch that was cut found them, the next run
// ends them byte for byte as a run that was never cut short, and a run that
// failed is neither counted nor logged. The moments of the kills and signals
// follow how long a run takes on the machine at hand.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <random>

#include "converter/batch_journal.h"
#include "converter/converter_run.h"
#include "converter/run_memory.h"
#include "converter/site_start.h"
#include "converter/undo_file.h"
#include "platform/file_name_lock.h"
#include "platform/record_file.h"
#include "site_fixture.h"
#include "site_run.h"

namespace converter::testing {

using formats::kBbsUserSize;
using formats::kBbsUserXiSize;
using formats::kUserFileNames;

namespace {

using Clock = std::chrono::steady_clock;

std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::vector<SiteUser> Callers(int n) {
  std::vector<SiteUser> users;
  users.reserve(std::size_t(n));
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
    LayOutSite(Prog(), Pb(), Users());
    for (const fs::path& d : {Original(), Work()}) fs::create_directories(d);
    WriteProBoardFiles(Original(), Callers(siteUsers));
    siteUsers_ = siteUsers;
    packets_ = Packets(siteUsers, packets);
    WriteCompiledDatabase(Database(), packets_);
  }

  fs::path Prog() const { return dir_.path() / "prog"; }
  fs::path Pb() const { return dir_.path() / "pb"; }
  fs::path Users() const { return dir_.path() / "pb/users"; }
  fs::path Original() const { return dir_.path() / "users.orig"; }
  fs::path Work() const { return dir_.path() / "work"; }
  fs::path Database() const { return Work() / "USERS.TVO"; }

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

  // The five files at the start of each batch of a run from the pristine
  // site and at the run's end, in directories of their own: users.orig/
  // first, users.done/ last. A batch holds the next BatchUsers users of
  // USERS.TVO, so a run of the users before a batch ends where it begins.
  // Also measures how long the whole run takes here.
  std::vector<fs::path> BatchEdges() {
    std::vector<fs::path> edges{Original()};
    const std::size_t batch = BatchUsers(siteUsers_);
    for (std::size_t end = batch; end < packets_.size(); end += batch) {
      WriteCompiledDatabase(Database(), {packets_.begin(), packets_.begin() + std::ptrdiff_t(end)});
      edges.push_back(RunFromThePristineSite("users.start" + std::to_string(edges.size() + 1)));
    }
    WriteCompiledDatabase(Database(), packets_);
    edges.push_back(RunFromThePristineSite("users.done"));
    return edges;
  }
  fs::path RunFromThePristineSite(const std::string& keptIn) {
    Restore();
    Clock::time_point start = Clock::now();
    EXPECT_EQ(Run("exec"), 0) << Err();
    runTime_ = Clock::now() - start;
    EXPECT_FALSE(fs::exists(Journal()));
    fs::path kept = dir_.path() / keptIn;
    fs::copy(Users(), kept);
    return kept;
  }
  // The last uninterrupted run's time, in milliseconds.
  int RunMilliseconds() const {
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(runTime_).count()) + 1;
  }

  // After a run cut short (and the next run too, at its write `againAt`,
  // unless 0): the journal it left and PBTAVO.UNT, played back by a run that
  // stops right after them, must put the files back exactly as before the
  // cut run; a run cut where there was no journal must have left them at a
  // batch's edge, and the pass after it must take the committed batches back
  // just as well. Then the next run must end the site as the uninterrupted
  // one.
  // True when a journal was played back.
  bool RerunEndsAs(const std::vector<fs::path>& edges, long againAt = 0) {
    // timeout's SIGKILL takes timeout itself down at once, so the run it
    // killed may still be ending, its lock on the site still held; a rerun
    // would be refused rightly.
    platform::FileNameLock gone;
    EXPECT_EQ(gone.Lock((Prog() / "PBTAVO.CFG").string(), platform::LockMode::Exclusive, 10000),
              platform::LockResult::Locked);
    gone.Unlock();
    if (againAt > 0) Run("TAVO_EXIT_AT_WRITE=" + std::to_string(againAt) + " exec");
    bool rolledBack = false;
    if (fs::exists(Journal())) {
      rolledBack = PlayBackOnly(edges);
    } else {
      EXPECT_TRUE(AtABatchEdge(edges));
      TakenBackWhole(edges);
    }
    EXPECT_EQ(Run("exec"), 0) << Out() << Err();
    EXPECT_EQ(Out().find(kRolledBackLine), std::string::npos) << Out();
    EXPECT_FALSE(fs::exists(Journal()));
    EXPECT_TRUE(FilesInStep(Users(), true));
    EXPECT_TRUE(SameUserFiles(Users(), edges.back()));
    return rolledBack;
  }

  // The journal played back by a run that finds no USERS.TVO, and so stops
  // right after the playback, which comes before anything that could refuse
  // the run.
  bool PlayBackOnly(const std::vector<fs::path>& edges) {
    std::optional<FileSizes> began = JournalStartSizes(Journal());
    FileSizes cut = ProBoardFileSizes(Users());
    fs::path away = Work() / "USERS.TVO.away";
    fs::rename(Database(), away);
    int code = Run("exec");
    fs::rename(away, Database());
    EXPECT_EQ(code, 1) << Out() << Err();
    EXPECT_FALSE(fs::exists(Journal()));
    bool rolledBack = Out().find(kRolledBackLine) != std::string::npos;
    // A journal without a whole header stands for a batch that wrote nothing.
    EXPECT_EQ(rolledBack, began.has_value()) << Out();
    if (!began) {
      EXPECT_TRUE(AtABatchEdge(edges));
      return rolledBack;
    }
    // A run that starts where another ended begins its batch at the end.
    std::size_t batch = 0;
    while (batch < edges.size() && ProBoardFileSizes(edges[batch]) != *began) ++batch;
    if (batch == edges.size()) {
      ADD_FAILURE() << "the journal's sizes are those of no batch's start";
      return rolledBack;
    }
    // The files the journal stands for grew from its batch's start and
    // never beyond the batch's end.
    for (std::size_t i = 0; i < cut.size(); ++i) {
      EXPECT_GE(cut[i], (*began)[i]) << kUserFileNames[i];
      if (batch + 1 < edges.size()) {
        EXPECT_LE(cut[i], ProBoardFileSizes(edges[batch + 1])[i]) << kUserFileNames[i];
      }
    }
    // And the batches it committed before, taken back from PBTAVO.UNT: the
    // run cut short is gone whole, never half there.
    EXPECT_NE(Out().find(kCutRunTakenBackLine), std::string::npos) << Out();
    EXPECT_TRUE(SameUserFiles(Users(), edges.front())) << "cut in batch " << batch + 1;
    return rolledBack;
  }

  // A run cut where it left no batch journal, taken back by a pass that then
  // stops: the files are as before it, or as after it when it was through.
  void TakenBackWhole(const std::vector<fs::path>& edges) {
    fs::path away = Work() / "USERS.TVO.away";
    fs::rename(Database(), away);
    Run("exec");
    fs::rename(away, Database());
    EXPECT_TRUE(SameUserFiles(Users(), edges.front()) || SameUserFiles(Users(), edges.back()))
        << "between before and after the run: " << Out();
    EXPECT_FALSE(fs::exists(Prog() / kUndoTempName));
  }

  // Byte for byte as at the start of a batch or at the end of the run.
  ::testing::AssertionResult AtABatchEdge(const std::vector<fs::path>& edges) {
    FileSizes sizes = ProBoardFileSizes(Users());
    for (std::size_t batch = 0; batch < edges.size(); ++batch) {
      if (ProBoardFileSizes(edges[batch]) != sizes) continue;
      ::testing::AssertionResult same = SameUserFiles(Users(), edges[batch]);
      if (same) return same;
      return same << " from the files at edge " << batch + 1;
    }
    return ::testing::AssertionFailure() << "the files are sized as at no batch's edge";
  }

  TempDir dir_;
  int siteUsers_ = 0;
  std::vector<TvoUser> packets_;
  Clock::duration runTime_{};
};

// Ended at each write system call of the run in turn - the writes of the
// journal, of the five files, their syncs, the journal's removal - and once
// more during the playback of what it left: a site of one batch ends as if
// nothing happened. On a small site its few callers' records are rewritten
// again and again; on a larger one their rewrites outgrow what the run
// holds back and reach the files before the first newcomer is appended.
// (Runs of several batches are cut at every write in batch_commit_test.)
struct EverySite {
  const char* name;
  int siteUsers;
  int packets;
};

class PbtavoEveryWrite : public PbtavoStop, public ::testing::WithParamInterface<EverySite> {};

TEST_P(PbtavoEveryWrite, EndedAtEveryWriteTheNextRunEndsAsAnUninterruptedOne) {
  Build(GetParam().siteUsers, GetParam().packets);
  std::vector<fs::path> edges = BatchEdges();
  ASSERT_EQ(edges.size(), 2u) << "one batch";
  bool completed = false, playedBack = false;
  for (long n = 1; !completed && n < 2000; ++n) {
    SCOPED_TRACE("ended at write " + std::to_string(n));
    Restore();
    int code = Run("TAVO_EXIT_AT_WRITE=" + std::to_string(n) + " exec");
    completed = code == 0;
    ASSERT_TRUE(completed || code == platform::kExitAtWriteStatus) << code << Err();
    playedBack = RerunEndsAs(edges, n % 3 == 0 ? n % 7 + 1 : 0) || playedBack;
  }
  EXPECT_TRUE(completed);
  EXPECT_TRUE(playedBack);
}

INSTANTIATE_TEST_SUITE_P(Sites, PbtavoEveryWrite,
                         ::testing::Values(EverySite{"FewCallers", 30, 4500},
                                           EverySite{"CallersBeyondWhatIsHeldBack", 1500, 4500}),
                         [](const ::testing::TestParamInfo<EverySite>& test) {
                           return std::string(test.param.name);
                         });

// The same at writes picked at random over a run of 150000 packets in three
// batches, from its first write to a little beyond its last.
TEST_F(PbtavoStop, EndedAtRandomWritesOfALargeRunTheNextRunEndsAsAnUninterruptedOne) {
  Build(2000, 150000);
  std::vector<fs::path> edges = BatchEdges();
  ASSERT_EQ(edges.size(), 4u) << "three batches";
  // Some 1560 writes from start to end.
  constexpr long kPastTheLastWrite = 1700;
  Restore();
  ASSERT_EQ(Run("TAVO_EXIT_AT_WRITE=" + std::to_string(kPastTheLastWrite) + " exec"), 0)
      << "the run now writes more often than that: the moments drawn miss its end";
  unsigned seed = std::random_device()();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<long> write(1, kPastTheLastWrite);
  for (int i = 0; i < 8; ++i) {
    long n = write(random);
    SCOPED_TRACE("ended at write " + std::to_string(n));
    Restore();
    int code = Run("TAVO_EXIT_AT_WRITE=" + std::to_string(n) + " exec");
    ASSERT_TRUE(code == 0 || code == platform::kExitAtWriteStatus) << code << Err();
    RerunEndsAs(edges);
  }
}

// Real kills, at random moments from the start of a run of three batches to
// a little beyond its end, as long as the run takes on this machine. Each
// kill costs about two runs, so a slow machine (or a build with the
// sanitizers) makes fewer of them, to stay well inside the test's time.
TEST_F(PbtavoStop, KilledAtRandomMomentsTheNextRunEndsAsAnUninterruptedOne) {
  Build(2000, 150000);
  std::vector<fs::path> edges = BatchEdges();
  ASSERT_EQ(edges.size(), 4u) << "three batches";
  const int runMs = RunMilliseconds();
  unsigned seed = std::random_device()();
  SCOPED_TRACE("seed " + std::to_string(seed) + ", a run of " + std::to_string(runMs) + " ms");
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> milliseconds(1, runMs * 11 / 10);
  constexpr int kFewestKills = 6, kMostKills = 24;
  const Clock::time_point enough = Clock::now() + std::chrono::seconds(90);
  for (int i = 0; i < kMostKills && (i < kFewestKills || Clock::now() < enough); ++i) {
    int after = milliseconds(random);
    SCOPED_TRACE("killed after " + std::to_string(after) + " ms");
    Restore();
    char seconds[16];
    (void)std::snprintf(seconds, sizeof seconds, "%d.%03d", after / 1000, after % 1000);
    int code = Run(std::string("exec timeout -s KILL ") + seconds);
    ASSERT_TRUE(code == 0 || code == 128 + SIGKILL || code == 137) << code << Err();
    RerunEndsAs(edges);
  }
}

// A journal whose files are not there, or shorter than it says, is not
// played back onto them: the run stops before it changes anything.
TEST_F(PbtavoStop, AJournalThatDoesNotFitTheFilesStopsTheRun) {
  Build(30, 200);
  // Cut where the journal has its header, past the undo file's start.
  for (long n = 6; n < 40 && !JournalStartSizes(Journal()); ++n) {
    Restore();
    fs::remove(Journal());
    ASSERT_EQ(Run("TAVO_EXIT_AT_WRITE=" + std::to_string(n) + " exec"),
              platform::kExitAtWriteStatus);
  }
  ASSERT_TRUE(JournalStartSizes(Journal()));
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

// SIGTERM at moments from the start of the run to its end, as long as an
// uninterrupted run takes on this machine: the run ends whole, or takes back
// every batch it committed; never a site between the two.
TEST_F(PbtavoStop, TerminatedAtAnyMomentLeavesTheFilesInStep) {
  Build(2000, 300000);
  const fs::path done = RunFromThePristineSite("users.done");
  const int runMs = RunMilliseconds();
  SCOPED_TRACE("a run of " + std::to_string(runMs) + " ms");
  for (int permille : {12, 62, 125, 250, 375, 625, 1000}) {
    const int after = std::max(1, runMs * permille / 1000);
    char seconds[16];
    (void)std::snprintf(seconds, sizeof seconds, "%d.%03d", after / 1000, after % 1000);
    Restore();
    int code = Run(std::string("exec timeout -s TERM ") + seconds);
    EXPECT_TRUE(code == 0 || code == 124) << "after " << seconds << "s: " << code << Err();
    EXPECT_TRUE(FilesInStep(Users(), true)) << "after " << seconds << "s";
    // A signal that comes after the run has logged its counts finds the
    // work done: a log is only ever there beside the finished site.
    if (code == 124 && fs::exists(Work() / "PBTAVO.LOG")) {
      EXPECT_TRUE(SameUserFiles(Users(), done)) << "logged after " << seconds << "s, not finished";
    }
    // Stopped, the run ends whole or takes itself back whole.
    EXPECT_TRUE(SameUserFiles(Users(), done) || SameUserFiles(Users(), Original()))
        << "between before and after, stopped after " << seconds << "s";
    EXPECT_FALSE(fs::exists(Prog() / kUndoTempName));
    fs::remove(Work() / "PBTAVO.LOG");
  }
}

// USERS.BBS that cannot grow beyond a limit, reached in the last commit of
// the run, halfway through a batch or in the second batch: the run stops
// with the write error, shows no counts and logs nothing; the run leaves all
// five files again, every batch it committed and its known users' changes
// with it, and the next run ends the site exactly as one that was never
// stopped.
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
                                           SizeLimit{"HalfwayThroughABatch", 3000, 1500},
                                           // The first batch committed, then taken
                                           // back with the second: whole or not at all.
                                           SizeLimit{"InTheSecondBatch", 50000, 47000}),
                         [](const ::testing::TestParamInfo<SizeLimit>& test) {
                           return std::string(test.param.name);
                         });

}  // namespace
}  // namespace converter::testing
