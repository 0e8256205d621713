// One administrator at a time, as users meet it: managers started in tmux on
// one directory, compiles run beside them. Skipped where tmux is missing.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "manager_fixture.h"
#include "test-support/temp_directory.h"
#include "test-support/unusual_files.h"

namespace manager {
namespace {

// Each test gets its own working directory with a one-user database and its own tmux server. A
// full-screen manager runs in a tmux window while a second manager or a /C compile is started on
// the same files. Results come back as the captured screen, as the output of a shell command, or
// through small files that hold an exit code. The helpers poll with a time limit, because a test
// cannot know when another process has got that far.
const std::string kProgram = std::string(TAVO_BIN_DIR) + "/tavomgr";
// The text is 73 characters long, so it fits on one row of the 80-column window and a captured
// screen holds it unwrapped, newline included.
const std::string kInUse =
    "ERROR: USERS.TDB is in use by another TAVOMGR or RA2TAVO; try again later\n";

using Outcome = testsupport::ShellOutcome;
using testsupport::Shell;

std::string Quote(const std::string& text) {
  return testsupport::ShellQuoted(text);
}

// Gives "" for a missing file as well as for an empty one, so callers can poll before the file
// exists.
std::string FirstLine(const std::string& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

std::set<std::string> Files() {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

class OneAdministrator : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is missing";
    std::ofstream("TAVOMGR.CFG") << "TNUM=4\r\n";
    // One user, so that a compile writes USERS.TVO.
    testing::WriteBytes("USERS.TDB", testing::RecordBytes({testing::StoredUser("Ann")}));
    // A server of its own, without the user's configuration or sessions.
    tmux_ = "tmux -L tavo-lock-" + std::to_string(::getpid()) + "-" + std::to_string(servers_++) +
            " -f /dev/null ";
  }
  // Runs after a skipped SetUp too, when tmux_ is still empty; started_ keeps a bare kill-server
  // from reaching the shell then.
  void TearDown() override {
    if (started_) std::system((tmux_ + "kill-server 2>/dev/null").c_str());
  }

  // A window of 80 x 25 running `command` in the test's directory.
  void Start(const std::string& session, const std::string& command) {
    // The command is quoted as a whole on top of any quoting inside it: the shell of std::system
    // strips the outer layer, and the shell that tmux starts reads the inner one.
    const std::string line = tmux_ + "new-session -d -s " + session + " -x 80 -y 25 -c " +
                             Quote(directory_.path().string()) + " " +
                             Quote("LANG=C.UTF-8 " + command);
    ASSERT_EQ(std::system(line.c_str()), 0);
    started_ = true;
  }
  // A manager that is the window's own process, so that its pid is the pane's.
  void StartAdministrator(const std::string& session) {
    Start(session, "exec " + Quote(kProgram));
    ASSERT_TRUE(WaitFor(session, "users in database")) << Capture(session);
  }
  std::string Capture(const std::string& session) {
    return Shell(tmux_ + "capture-pane -p -t " + session).output;
  }
  void Send(const std::string& session, const std::string& keys) {
    std::system((tmux_ + "send-keys -t " + session + " " + keys).c_str());
  }
  // Gives up after 100 looks 100 ms apart, so after ten seconds or a little more.
  bool WaitFor(const std::string& session, const std::string& text) {
    for (int i = 0; i < 100; ++i) {
      if (Capture(session).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  // An empty line counts as not there yet: the shell creates the file for `>` before echo writes
  // to it. After about 15 seconds the result is "".
  std::string WaitForLine(const std::string& file) {
    for (int i = 0; i < 150; ++i) {
      std::string line = FirstLine(file);
      if (!line.empty()) return line;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "";
  }
  // Output without a number gives 0, which must not reach kill(), where it would mean the test's
  // own process group.
  pid_t PanePid(const std::string& session) {
    return std::atoi(
        Shell(tmux_ + "display-message -p -t " + session + " '#{pane_pid}'").output.c_str());
  }

  testsupport::WorkingDirectory directory_;
  std::string tmux_;
  bool started_ = false;
  // Together with the pid this gives each test in one process a different server name.
  static inline int servers_ = 0;
};

TEST_F(OneAdministrator, SecondManagerSaysTheDatabaseIsInUseWithoutDrawing) {
  StartAdministrator("first");
  // The closing `exec sh` keeps the window open after the manager has ended; otherwise tmux would
  // close it and there would be no screen to capture.
  Start("second", Quote(kProgram) + "; echo exit=$? >second.txt; exec sh");
  EXPECT_EQ(WaitForLine("second.txt"), "exit=1");
  const std::string screen = Capture("second");
  EXPECT_EQ(screen.find(kInUse), 0u) << screen;
  EXPECT_EQ(screen.find("Menu Options"), std::string::npos) << screen;
  // The first manager is still running here, so a lock file beside the database would show up as
  // an extra name.
  EXPECT_EQ(Files(), (std::set<std::string>{"TAVOMGR.CFG", "USERS.TDB", "second.txt"}));
  // The first one goes on undisturbed.
  EXPECT_NE(Capture("first").find("1 users in database"), std::string::npos);
}

// Only writers are refused beside an administrator: a compile and the
// reading verbs read on at once (the timeout lies well below the few
// seconds a writer would wait), and what they read is the file as it is.
TEST_F(OneAdministrator, ReadersGoOnBesideTheAdministratorAndWritersAreRefused) {
  std::ofstream("SITEKEYS.CFG") << "SITE1=11\nSITE2=22\nSITE3=33\nSITE4=44\n";
  std::filesystem::permissions(
      "SITEKEYS.CFG", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  StartAdministrator("admin");
  const Outcome compile = Shell("timeout 3 " + Quote(kProgram) + " /C");
  EXPECT_EQ(compile.output, "Compiling File...\nDone!\n");
  EXPECT_EQ(compile.exitCode, 0);
  EXPECT_TRUE(std::filesystem::exists("USERS.TVO"));
  const std::pair<const char*, const char*> readers[] = {{"list --format csv", "\nAnn,"},
                                                         {"show ann", "Name:        Ann\n"},
                                                         {"passwords ann", "2: "}};
  for (const auto& [reader, says] : readers) {
    const Outcome read = Shell("timeout 3 " + Quote(kProgram) + " " + reader);
    EXPECT_EQ(read.exitCode, 0) << reader << read.output;
    EXPECT_NE(read.output.find(says), std::string::npos) << reader << read.output;
  }
  for (const char* writer : {"add Bob --no-letter", "set ann --security 5", "delete ann"}) {
    const Outcome write = Shell("timeout 3 " + Quote(kProgram) + " " + writer);
    EXPECT_EQ(write.exitCode, 1) << writer;
    EXPECT_NE(write.output.find(kInUse), std::string::npos) << writer << write.output;
  }
  EXPECT_EQ(testing::StoredNames(), std::vector<std::string>{"Ann"});
}

TEST_F(OneAdministrator, AKilledAdministratorLeavesTheDatabaseFree) {
  StartAdministrator("killed");
  const pid_t pid = PanePid("killed");
  ASSERT_GT(pid, 0);
  // SIGKILL cannot be caught, so the manager gets no chance to release anything itself.
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  // Signal 0 only asks whether the process exists, and it still does until its parent has reaped
  // it; the wait ends after about five seconds at most.
  for (int i = 0; i < 100 && ::kill(pid, 0) == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const Outcome compile = Shell(Quote(kProgram) + " /C");
  EXPECT_EQ(compile.output, "Compiling File...\nDone!\n");
  EXPECT_EQ(compile.exitCode, 0);
  StartAdministrator("next");
  EXPECT_EQ(Files(), (std::set<std::string>{"TAVOMGR.CFG", "USERS.TDB", "USERS.TVO"}));
}

}  // namespace
}  // namespace manager
