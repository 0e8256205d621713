// The built pbtavo cut short - by a signal to stop, or by a file that can
// grow no further - leaves the five ProBoard files in step, and a run that
// failed is neither counted nor logged.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include "site_fixture.h"

namespace converter::testing {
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
    settings::ConverterSettings s = TestSettings(12);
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

  TempDir dir_;
};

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
// shows no counts and logs nothing; the batch's new users leave all five
// files again, and the next run ends the site exactly as one that was never
// stopped.
struct SizeLimit {
  const char* name;
  int newcomers;
  int recordsThatFit;
};

class PbtavoFileLimit : public PbtavoStop, public ::testing::WithParamInterface<SizeLimit> {};

TEST_P(PbtavoFileLimit, StopsWithTheWriteErrorAndLeavesTheFilesInStep) {
  const SizeLimit& limit = GetParam();
  Build(20, limit.newcomers * 3 / 2);
  Restore();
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
