// tavomgr run as a user runs it: batch calls directly, the interactive run
// inside tmux. The interactive cases are skipped where tmux is missing.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "formats/compiled_file.h"
#include "kit/scrambler.h"
#include "manager_fixture.h"
#include "platform/record_file.h"
#include "test-support/unusual_files.h"

namespace manager {

using formats::FixedPart;
using formats::kFixedPartSize;
using formats::kUserRecordSize;
using formats::PacketReader;
using formats::UserRecord;

namespace {

const std::string kProgram = std::string(TAVO_BIN_DIR) + "/tavomgr";

using Outcome = testsupport::ShellOutcome;
using testsupport::Shell;

std::string Quote(const std::string& text) {
  return testsupport::ShellQuoted(text);
}

// A new directory's database is made empty, and an empty one is no compile.
TEST(TavomgrBatch, CompileSwitchPrintsExactlyTwoLines) {
  struct Case {
    const char* sw;
    bool withUser;
    const char* output;
    int exitCode;
  };
  const Case cases[] = {
      {"/C", true, "Compiling File...\nDone!\n", 0},
      {"/c", true, "Compiling File...\nDone!\n", 0},
      {"/C", false, "Compiling File...\nUSERS.TDB holds no users; USERS.TVO was not written\n", 1},
  };
  for (const Case& c : cases) {
    testing::TempDirectory dir;
    if (c.withUser) {
      testing::WriteBytes("USERS.TDB", testing::RecordBytes({testing::StoredUser("Ann")}));
    }
    const Outcome run = Shell(Quote(kProgram) + " " + c.sw);
    EXPECT_EQ(run.output, c.output) << c.sw;
    EXPECT_EQ(run.exitCode, c.exitCode) << c.sw;
    EXPECT_TRUE(testing::Exists("USERS.TDB"));
    EXPECT_EQ(testing::Exists("USERS.TVO"), c.withUser) << c.sw;
  }
}

// The compile only reads the database: the copy kept by the last change
// stays as it was.
TEST(TavomgrBatch, CompileLeavesUsersBakAsItIs) {
  testing::TempDirectory dir;
  testing::WriteBytes("USERS.TDB", testing::RecordBytes({testing::StoredUser("Ann")}));
  const std::vector<std::uint8_t> kept = testing::RecordBytes({testing::StoredUser("Bob")});
  testing::WriteBytes("USERS.BAK", kept);
  ASSERT_EQ(chmod("USERS.BAK", 0600), 0);
  struct stat before {};
  ASSERT_EQ(stat("USERS.BAK", &before), 0);
  EXPECT_EQ(Shell(Quote(kProgram) + " /C").exitCode, 0);
  struct stat after {};
  ASSERT_EQ(stat("USERS.BAK", &after), 0);
  EXPECT_EQ(testing::ReadBytes("USERS.BAK"), kept);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_ino, before.st_ino);
}

TEST(TavomgrBatch, FailingFileOperationEndsWithTheRunTimeReport) {
  testing::TempDirectory dir;
  testing::WriteBytes("USERS.TDB", testing::RecordBytes({testing::StoredUser("Ann")}));
  std::filesystem::create_directory("~USERS.TVO");  // the compile cannot create its file
  const Outcome run = Shell(Quote(kProgram) + " /C");
  EXPECT_EQ(run.output.rfind("Compiling File...\nRuntime error ", 0), 0u) << run.output;
  EXPECT_NE(run.output.find("USERS.TVO"), std::string::npos) << run.output;
  EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 2) << run.output;
  EXPECT_GT(run.exitCode, 1);
}

TEST(TavomgrBatch, MissingSettingsFileIsOneLineAndExitOne) {
  testing::TempDirectory dir;
  const Outcome run = Shell(Quote(kProgram));
  EXPECT_EQ(run.output, "Can't find the file TAVOMGR.CFG\n");
  EXPECT_EQ(run.exitCode, 1);
}

TEST(TavomgrBatch, InteractiveRunWithoutATerminalSaysSoAndExitsOne) {
  testing::TempDirectory dir;
  testing::WriteText("TAVOMGR.CFG", "TNUM=4\r\n");
  const Outcome run = Shell(Quote(kProgram));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
  EXPECT_NE(run.output.find("terminal"), std::string::npos) << run.output;
}

using testsupport::CommandOutcome;
using testsupport::DirectoryContents;
using testsupport::EntryDescription;
using testsupport::MakeSpecialFile;
using testsupport::RunCommand;
using testsupport::SpecialFile;
using testsupport::SpecialFileName;
namespace fs = std::filesystem;

std::string Text(const std::vector<std::uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

// What "/C" writes for the one user Ann, in a directory of its own (its
// scrambling differs from run to run, its size does not).
std::string CompiledAnn() {
  testing::TempDirectory dir;
  testing::WriteBytes("USERS.TDB", testing::RecordBytes({testing::StoredUser("Ann")}));
  EXPECT_EQ(Shell(Quote(kProgram) + " /C").exitCode, 0);
  return Text(testing::ReadBytes("USERS.TVO"));
}

// A link planted where the compile writes is replaced, never followed: its
// target stays as it was (a dangling one's never comes into being), and
// USERS.TVO comes out a file of its own.
TEST(TavomgrBatch, CompileNeverWritesThroughAPlantedLink) {
  const std::string compiled = CompiledAnn();
  for (const char* name : {"~USERS.TVO", "USERS.TVO"}) {
    for (bool dangling : {false, true}) {
      testing::TempDirectory dir;
      testing::WriteBytes("USERS.TDB", testing::RecordBytes({testing::StoredUser("Ann")}));
      const fs::path victim = dir.path() / "victim";
      if (!dangling) testing::WriteText("victim", "someone else's");
      fs::create_symlink(victim, name);
      const std::string what = std::string(name) + (dangling ? " dangling" : "");
      const CommandOutcome run = RunCommand(Quote(kProgram) + " /C");
      EXPECT_EQ(run.out + run.err, "Compiling File...\nDone!\n") << what;
      EXPECT_EQ(run.exitCode, 0) << what;
      if (dangling) {
        EXPECT_EQ(EntryDescription(victim.string()), "missing") << what;
      } else {
        EXPECT_EQ(Text(testing::ReadBytes("victim")), "someone else's") << what;
      }
      EXPECT_EQ(EntryDescription("USERS.TVO"), "file") << what;
      EXPECT_EQ(testing::ReadBytes("USERS.TVO").size(), compiled.size()) << what;
      EXPECT_EQ(EntryDescription("~USERS.TVO"), "missing") << what;
    }
  }
}

TEST(TavomgrBatch, ADanglingLinkAtTheDatabaseIsNotCreatedThrough) {
  testing::TempDirectory dir;
  const fs::path victim = dir.path() / "victim";
  fs::create_symlink(victim, "USERS.TDB");
  const CommandOutcome run = RunCommand(Quote(kProgram) + " /C");
  EXPECT_EQ(run.out + run.err, "ERROR: File can not be opend\n");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(EntryDescription(victim.string()), "missing");
  EXPECT_EQ(EntryDescription("USERS.TVO"), "missing");
}

TEST(TavomgrBatch, CompileKeepsTheModeOfUsersTvo) {
  testing::TempDirectory dir;
  testing::WriteBytes("USERS.TDB", testing::RecordBytes({testing::StoredUser("Ann")}));
  testing::WriteText("USERS.TVO", "last week's");
  chmod("USERS.TVO", 0600);
  ASSERT_EQ(Shell(Quote(kProgram) + " /C").exitCode, 0);
  struct stat st {};
  ASSERT_EQ(stat("USERS.TVO", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_NE(Text(testing::ReadBytes("USERS.TVO")), "last week's");
}

TEST(TavomgrBatch, AFailedCompileLeavesNoTemporaryFile) {
  testing::TempDirectory dir;
  testing::WriteBytes("USERS.TDB", testing::RecordBytes({testing::StoredUser("Ann")}));
  fs::create_directories("USERS.TVO/kept");  // a directory cannot be renamed over
  const Outcome run = Shell(Quote(kProgram) + " /C");
  EXPECT_GT(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("Runtime error "), std::string::npos) << run.output;
  EXPECT_EQ(EntryDescription("~USERS.TVO"), "missing");
  EXPECT_TRUE(fs::is_directory("USERS.TVO/kept"));
}

// In the place of a file the manager reads: a FIFO, a directory or a device.
// The run ends at once with the manager's own line for that file and changes
// nothing.
TEST(TavomgrBatch, AFifoADirectoryOrADeviceInPlaceOfAFileIsRefusedInOneLine) {
  struct Case {
    const char* name;
    const char* arguments;
    const char* line;
  };
  const Case cases[] = {
      {"USERS.TDB", "/C", "ERROR: File can not be opend\n"},
      {"USERS.TDB", "", "ERROR: File can not be opend\n"},
      {"TAVOMGR.CFG", "", "Can't find the file TAVOMGR.CFG\n"},
      // The signing key is never waited on, nor the compile made unsigned.
      {"TAVOSIGN.KEY", "/C",
       "Compiling File...\nERROR: USERS.TVO was not compiled: TAVOSIGN.KEY: not a regular file; "
       "point TAVO_SIGNING_KEY at the signing key itself\n"},
  };
  for (SpecialFile kind : {SpecialFile::kFifo, SpecialFile::kDirectory, SpecialFile::kDevice}) {
    for (const Case& c : cases) {
      testing::TempDirectory dir;
      testing::WriteBytes("USERS.TDB", testing::RecordBytes({testing::StoredUser("Ann")}));
      testing::WriteText("TAVOMGR.CFG", "TNUM=4\r\n");
      fs::remove(c.name);
      if (!MakeSpecialFile(c.name, kind)) {
        std::cout << "no " << SpecialFileName(kind) << " can be made here; not tried\n";
        break;
      }
      const std::string what = SpecialFileName(kind) + " at " + c.name + " " + c.arguments;
      const std::string before = DirectoryContents(dir.path().string());
      const CommandOutcome run = RunCommand(Quote(kProgram) + " " + c.arguments);
      EXPECT_FALSE(run.hung) << what;
      EXPECT_EQ(run.out + run.err, c.line) << what;
      EXPECT_EQ(run.exitCode, 1) << what;
      EXPECT_EQ(DirectoryContents(dir.path().string()), before) << what;
    }
  }
}

class TavomgrInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is missing";
    session_ = "tavomgr-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++);
    Prepare();
    if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure()) return;
    // After the manager the pane keeps a shell, to show the terminal is usable.
    const std::string inner =
        Environment() + " " + Quote(kProgram) + "; echo exit=$? >rc.txt; exec sh";
    // A server of its own, without the user's configuration or sessions.
    tmux_ = "tmux -L " + session_ + " -f /dev/null ";
    const std::string command = tmux_ + "new-session -d -s " + session_ + " -x 80 -y 25 -c " +
                                Quote(WorkDirectory()) + " " + Quote(inner);
    ASSERT_EQ(std::system(command.c_str()), 0);
    started_ = true;
  }
  void TearDown() override {
    if (started_) std::system((tmux_ + "kill-server 2>/dev/null").c_str());
  }

  // What the manager is started with, and where.
  virtual std::string Environment() const { return "LANG=C.UTF-8"; }
  virtual void Prepare() { testing::WriteText("TAVOMGR.CFG", "TNUM=4\r\n"); }
  virtual std::string WorkDirectory() const { return dir_.path().string(); }
  std::string Capture() { return Shell(tmux_ + "capture-pane -p -t " + session_).output; }
  void Send(const std::string& keys) {
    std::system((tmux_ + "send-keys -t " + session_ + " " + keys).c_str());
  }
  // The bytes (hex) one by one, `ms` apart, as a slow link delivers a key.
  void Trickle(const std::vector<std::string>& hexBytes, int ms) {
    std::string commands;
    for (const std::string& b : hexBytes) {
      if (!commands.empty())
        commands += " \\; run-shell -d " + std::to_string(ms / 1000.0) + " \\; ";
      commands += "send-keys -t " + session_ + " -H " + b;
    }
    std::system((tmux_ + commands).c_str());
  }
  // Waits up to ten seconds for the text on the screen.
  bool WaitFor(const std::string& text) {
    for (int i = 0; i < 100; ++i) {
      if (Capture().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  std::string ExitLine() {
    for (int i = 0; i < 100; ++i) {
      std::ifstream in(WorkDirectory() + "/rc.txt");
      std::string line;
      if (std::getline(in, line)) return line;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "";
  }
  void ExpectExitScreenAndUsableTerminal() {
    EXPECT_EQ(ExitLine(), "exit=0");
    EXPECT_TRUE(WaitFor("BBS Single/Network Users Management")) << Capture();
    Send("'echo usable-$((6*7))' Enter");
    EXPECT_TRUE(WaitFor("usable-42")) << Capture();
  }

  testing::TempDirectory dir_;
  std::string session_;
  std::string tmux_;
  bool started_ = false;
  static inline int counter_ = 0;
};

TEST_F(TavomgrInTmux, NewDirectoryShowsDesktopMenuAndZeroUsers) {
  ASSERT_TRUE(WaitFor("0 users in database")) << Capture();
  const std::string screen = Capture();
  EXPECT_NE(screen.find("TAVO - BBS Single/Network Users Management Program"), std::string::npos);
  EXPECT_NE(screen.find("Menu Options"), std::string::npos);
  EXPECT_NE(screen.find("Adding a new user into the database"), std::string::npos);
  EXPECT_TRUE(testing::Exists("USERS.TDB"));
  Send("Escape");
  ExpectExitScreenAndUsableTerminal();
}

TEST_F(TavomgrInTmux, ExitItemEndsThroughTheExitScreen) {
  ASSERT_TRUE(WaitFor("users in database")) << Capture();
  Send("Down Down Down Enter");
  ExpectExitScreenAndUsableTerminal();
}

// Alt and a letter arrives as Esc and the letter, and over ssh an arrow's
// bytes may come tens of milliseconds apart: neither is the Esc that ends.
TEST_F(TavomgrInTmux, AltKeysAndArrowsOverASlowLinkStayInTheMenu) {
  ASSERT_TRUE(WaitFor("users in database")) << Capture();
  Send("M-x M-1");
  for (int down = 0; down < 2; ++down) Trickle({"1b", "5b", "42"}, 30);
  Send("Enter");
  // The new directory's database is empty: the compile's refusal box.
  ASSERT_TRUE(WaitFor("USERS.TDB holds no users")) << Capture();
  Send("Enter");
  Send("Escape");
  ExpectExitScreenAndUsableTerminal();
}

class TavomgrInUnknownTerminal : public TavomgrInTmux {
 protected:
  std::string Environment() const override { return "LANG=C.UTF-8 TERM=no-such-terminal"; }
};

TEST_F(TavomgrInUnknownTerminal, SaysWhichTerminalTypeFailsAndExitsOne) {
  EXPECT_EQ(ExitLine(), "exit=1");
  EXPECT_TRUE(WaitFor("\"no-such-terminal\"; set TERM")) << Capture();
}

// A terminal type that cannot place the cursor would get text scattered
// down the screen and a program waiting for keys on a picture nobody sees.
class TavomgrInDumbTerminal : public TavomgrInTmux {
 protected:
  std::string Environment() const override { return "LANG=C.UTF-8 TERM=dumb"; }
};

TEST_F(TavomgrInDumbTerminal, IsRefusedLikeAnUnknownTerminalType) {
  EXPECT_EQ(ExitLine(), "exit=1");
  EXPECT_TRUE(WaitFor("TAVOMGR: this program cannot use the terminal type \"dumb\"; set TERM"))
      << Capture();
}

// The demo directory of tools/make_demo.sh: settings, site keys and a few
// dozen users inserted by the manager's own insert.
class TavomgrOnTheDemo : public TavomgrInTmux {
 protected:
  void Prepare() override {
    const std::string build = std::string(TAVO_BIN_DIR) + "/..";
    if (!testing::Exists(build + "/bench/insert_users"))
      GTEST_SKIP() << "insert_users is not built";
    const Outcome made = Shell("TAVO_BUILD_DIR=" + Quote(build) + " " +
                               Quote(std::string(TAVO_SOURCE_DIR) + "/tools/make_demo.sh") + " " +
                               Quote(WorkDirectory()));
    ASSERT_EQ(made.exitCode, 0) << made.output;
  }
  std::string WorkDirectory() const override { return dir_.path().string() + "/demo"; }
  std::string Database() const { return WorkDirectory() + "/USERS.TDB"; }
  std::vector<UserRecord> Records() const {
    const auto bytes = testing::ReadBytes(Database());
    std::vector<UserRecord> records;
    for (std::size_t at = 0; at + kUserRecordSize <= bytes.size(); at += kUserRecordSize) {
      UserRecord::Bytes record{};
      std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), kUserRecordSize, record.begin());
      records.emplace_back(record);
    }
    return records;
  }
  // Row `row` of the list as tmux shows it.
  std::string ListRow(int row) {
    std::istringstream lines(Capture());
    std::string line;
    for (int y = 0; y <= row + 2 && std::getline(lines, line); ++y) {
    }
    return line;
  }
};

TEST_F(TavomgrOnTheDemo, SearchEditAndCompileThenDeleteThreeMarkedUsers) {
  ASSERT_TRUE(WaitFor("users in database")) << Capture();
  const auto before = Records();
  ASSERT_GT(before.size(), 10u);
  const auto jon = std::find_if(before.begin(), before.end(),
                                [](const UserRecord& r) { return r.Name() == "Jon Doe"; });
  ASSERT_NE(jon, before.end());
  const auto jonAt = static_cast<std::size_t>(jon - before.begin());

  // Open the list, find him, give him security 333 and come back to the list.
  Send("Down Enter");
  ASSERT_TRUE(WaitFor("Users List")) << Capture();
  Send("j o");
  ASSERT_TRUE(WaitFor("\u2524 jo \u251C")) << Capture();
  EXPECT_EQ(ListRow(1).substr(0, 14), "\u2593\u2502Jon Doe ") << Capture();
  Send("Enter");
  ASSERT_TRUE(WaitFor("User Information")) << Capture();
  Send("Down Down BSpace BSpace BSpace BSpace BSpace 3 3 3 F10");
  ASSERT_TRUE(WaitFor("Record was updated")) << Capture();
  Send("Space Escape");
  for (int i = 0; i < 100 && Capture().find("User Information") != std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(Capture().find("User Information"), std::string::npos) << Capture();
  EXPECT_EQ(ListRow(1).substr(0, 14), "\u2593\u2502Jon Doe ") << Capture();
  auto changed = Records();
  ASSERT_EQ(changed.size(), before.size());
  EXPECT_EQ(changed[jonAt].Security(), 333);

  // Mark the first, third and fourth users and delete them.
  Send("Home Insert Down Down Insert Down Insert F3");
  ASSERT_TRUE(WaitFor("Delete users ?")) << Capture();
  Send("Enter");
  for (int i = 0; i < 100 && Records().size() == before.size(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  Send("Escape");
  ASSERT_TRUE(WaitFor("users in database")) << Capture();
  Send("Escape");
  ExpectExitScreenAndUsableTerminal();

  std::vector<UserRecord> expected = changed;
  expected.erase(expected.begin() + 3);
  expected.erase(expected.begin() + 2);
  expected.erase(expected.begin());
  EXPECT_EQ(Records(), expected);

  // The change reaches the compiled file.
  const Outcome compiled = Shell("cd " + Quote(WorkDirectory()) + " && " + Quote(kProgram) + " /C");
  ASSERT_EQ(compiled.exitCode, 0) << compiled.output;
  platform::RecordFile file;
  file.Assign(WorkDirectory() + "/USERS.TVO");
  ASSERT_TRUE(file.Reset(1));
  PacketReader packets(file);
  for (int i = 0; i < 3; ++i) packets.Next(0, {});
  FixedPart fixed;
  bool found = false;
  while (!packets.Eof()) {
    packets.Next(kFixedPartSize, fixed.bytes());
    if (kit::UnscrambleText(packets.Text(1)) == "Jon Doe") {
      found = true;
      EXPECT_EQ(fixed.Security(), 333);
    }
  }
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace manager
