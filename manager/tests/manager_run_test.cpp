/*
 * Drives RunManager from its arguments to its exit code, with queued keys and a scripted screen in
 * place of a terminal, and checks the cells, streams and files it leaves. The arguments go through
 * the real command line reader first, then the fixture captures both streams around the run. A run
 * whose keys do not end it stops with ScriptedKeysExhausted at its next wait, and the screen is
 * examined as it stood then. Interactive cases must write the settings file beforehand, or the run
 * ends before it draws. The status line and message boxes are also called directly, without a run.
 */
#include "manager/manager_run.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "formats/compiled_file.h"
#include "formats/user_record.h"
#include "kit/keys.h"
#include "kit/screen.h"
#include "manager/desktop.h"
#include "manager/exit_screen.h"
#include "manager/main_menu.h"
#include "manager/manager_state.h"
#include "manager/message_boxes.h"
#include "manager_fixture.h"
#include "platform/console.h"
#include "test-support/command_line.h"

namespace manager {

using formats::kCompiledFileName;
using formats::kUserDatabaseName;

namespace {

using platform::key::kDown;
using platform::key::kEnter;
using platform::key::kEsc;
using testing::MakeDatabase;
using testing::StoredUser;

// The arguments (without the program name) read as tavomgr reads its
// command line.
ManagerCall CallOf(const std::vector<std::string>& arguments) {
  std::string typed;
  // The words are joined by spaces into one typed line, so {"/X", "/C"} becomes "/X /C "; an
  // argument here must not hold a space of its own.
  for (const std::string& argument : arguments) typed += argument + " ";
  ManagerCall call;
  const testsupport::CommandLineHeard heard = testsupport::ReadCommandLineOf(
      "tavomgr", typed,
      [&call](int argc, char** argv) { return ReadCommandLine(argc, argv, call); });
  // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand in a
  // function that returns one.
  EXPECT_EQ(heard.answered, std::nullopt) << heard.err;
  return call;
}

class ManagerRunTest : public testing::ManagerTest {
 protected:
  // Runs the manager until it ends; its standard output lands in `output`,
  // its standard error in `errors`.
  RunResult Run(const std::vector<std::string>& arguments) {
    // Read before the capture starts, so that a failure reported by CallOf is not swallowed into
    // `output`.
    const ManagerCall call = CallOf(arguments);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    RunResult result;
    try {
      result = RunManager(call);
    } catch (...) {
      // The captures must end on this path too: gtest allows one capture of a stream at a time,
      // and the next Run would abort. Tests that expect the throw can still look at both texts.
      output = ::testing::internal::GetCapturedStdout();
      errors = ::testing::internal::GetCapturedStderr();
      throw;
    }
    output = ::testing::internal::GetCapturedStdout();
    errors = ::testing::internal::GetCapturedStderr();
    return result;
  }
  // Runs it until it waits for a key that was not queued.
  void RunUntilItWaits() { EXPECT_THROW(Run({}), platform::ScriptedKeysExhausted); }
  // The status text without its trailing blanks. Row's string counts from 0, so substr(20, 59) is
  // columns 21 to 79. On a blank line find_last_not_of gives npos, and npos + 1 wraps to 0, which
  // yields an empty string.
  static std::string Status(const platform::ScriptedConsole& console) {
    std::string row = console.Row(25).substr(20, 59);
    return row.substr(0, row.find_last_not_of(' ') + 1);
  }

  std::string output;
  std::string errors;
};

TEST_F(ManagerRunTest, NewDirectoryGetsAnEmptyDatabaseAndShowsZeroUsers) {
  platform::ScriptedConsole console;
  testing::WriteText(kSettingsFileName, "TNUM=4\r\n");
  RunUntilItWaits();
  EXPECT_TRUE(testing::ReadBytes(kUserDatabaseName).empty());
  EXPECT_TRUE(testing::Exists(kUserDatabaseName));
  EXPECT_EQ(Status(console), "0 users in database");
  EXPECT_NE(console.Row(1).find("TAVO - BBS Single/Network Users Management Program - "),
            std::string::npos);
  EXPECT_NE(console.Row(24).find(" Last Compiled: "), std::string::npos);
  EXPECT_EQ(console.Row(25).substr(1, 6), "DATE: ");
  EXPECT_EQ(console.Row(25).substr(7, 10), kit::DisplayDate(StartDate));
  EXPECT_EQ(console.Row(9).substr(16, 35), "Adding a new user into the database");
  EXPECT_EQ(console.Row(15).substr(16, 4), "EXIT");
  // Attr takes the column first and counts from 1, unlike the substr offsets above: this is column
  // 16 of row 9.
  EXPECT_EQ(console.Attr(16, 9), 0x1E);  // the bar starts on the first item
  EXPECT_EQ(console.Attr(17, 11), 0x3F);
  EXPECT_EQ(console.Char(80, 25), 0xDB);
  EXPECT_EQ(console.Attr(5, 10), 0x38);  // shaded desktop, dark grey on cyan
}

TEST_F(ManagerRunTest, StatusShowsTheCountOfWholeRecords) {
  platform::ScriptedConsole console;
  testing::WriteText(kSettingsFileName, "");
  std::vector<std::uint8_t> bytes = testing::RecordBytes({StoredUser("Ann"), StoredUser("Bob")});
  // One byte beyond two whole records: the part record must not be counted as a third user.
  bytes.push_back(0);
  testing::WriteBytes(kUserDatabaseName, bytes);
  RunUntilItWaits();
  EXPECT_EQ(Status(console), "2 users in database");
}

TEST_F(ManagerRunTest, EscAndExitBothEndThroughTheExitScreen) {
  struct Case {
    const char* what;
    std::vector<int> keys;
  };
  // An extended key arrives as two reads, 0 and then its code, while Esc and Enter are one. The
  // menu items stand two rows apart from row 9, so three Downs reach row 15, EXIT.
  const Case cases[] = {{"Esc", {kEsc}}, {"EXIT", {0, kDown, 0, kDown, 0, kDown, kEnter}}};
  for (const Case& c : cases) {
    platform::ScriptedConsole console;
    testing::WriteText(kSettingsFileName, "");
    for (int k : c.keys) console.Key(k);
    const RunResult result = Run({});
    EXPECT_EQ(result.exitCode, 0) << c.what;
    EXPECT_EQ(result.keepRows, kExitPictureRows) << c.what;
    EXPECT_EQ(output, "") << c.what;
    EXPECT_FALSE(UserFile.IsOpen()) << c.what;
    kit::ScreenBuffer picture;
    FillExitPicture(picture);
    // Only the characters are compared with the picture, not the colours. Row 14 is left out and
    // checked by itself below, by one cell's colour and its first five characters.
    for (int y = 1; y <= 25; ++y)
      for (int x = 1; x <= 80; ++x)
        if (y != 14) {
          EXPECT_EQ(console.Char(x, y), picture[kit::ScreenOffset(x, y)]) << x << "," << y;
        }
    EXPECT_EQ(console.Attr(3, 14), 0x1A) << c.what;
    EXPECT_EQ(console.Row(14).substr(2, 5), kit::UnscrambleText(Build.thirdLine).substr(0, 5));
    EXPECT_EQ(console.CursorStart(), 8);
    EXPECT_EQ(console.CursorEnd(), 9);
    EXPECT_EQ(console.Delays().size(), 40u) << c.what;
  }
}

TEST_F(ManagerRunTest, CompileItemCompilesAndReturnsToTheMenu) {
  platform::ScriptedConsole console;
  testing::WriteText(kSettingsFileName, "");
  MakeDatabase({StoredUser("Ann")});
  // MakeDatabase leaves UserFile open; it is closed so that the run opens the database itself.
  UserFile.Close();
  // Two Downs move the bar from row 9 to row 13. The final space answers the box that follows the
  // compile; without it the run would stop there and never get back to the menu.
  for (int k : {0, kDown, 0, kDown, kEnter, int{' '}}) console.Key(k);
  RunUntilItWaits();
  EXPECT_TRUE(testing::Exists(kCompiledFileName));
  EXPECT_EQ(console.Attr(16, 13), 0x1E);  // the bar stays on the item last chosen
  EXPECT_EQ(Status(console), "1 users in database");
}

TEST_F(ManagerRunTest, MissingSettingsFileIsOneLineAndExitCodeOne) {
  platform::ScriptedConsole console;
  const RunResult result = Run({});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(output, "");
  EXPECT_EQ(errors, "Can't find the file TAVOMGR.CFG\n");
  EXPECT_EQ(console.Presents(), 0);
  EXPECT_FALSE(UserFile.IsOpen());
}

TEST_F(ManagerRunTest, OtherArgumentsStartTheInteractiveRun) {
  platform::ScriptedConsole console;
  // A compile needs no settings file, as the next test shows, so this exit code and message prove
  // that /C in second place did not start one.
  EXPECT_EQ(Run({"/X", "/C"}).exitCode, 1);
  EXPECT_EQ(errors, "Can't find the file TAVOMGR.CFG\n");
}

TEST_F(ManagerRunTest, CompileSwitchInEitherCaseNeedsNoSettingsAndNoScreen) {
  for (const char* sw : {"/C", "/c"}) {
    platform::ScriptedConsole console;
    testing::WriteBytes(kUserDatabaseName, testing::RecordBytes({StoredUser("Ann")}));
    const RunResult result = Run({sw, "ignored"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.keepRows, 0);
    EXPECT_EQ(output, "Compiling File...\nDone!\n") << sw;
    EXPECT_EQ(console.Presents(), 0);
    EXPECT_FALSE(UserFile.IsOpen());
  }
  EXPECT_TRUE(testing::Exists(kUserDatabaseName));
}

TEST_F(ManagerRunTest, DatabaseThatCannotBeOpenedOrCreated) {
  // A directory under the database's name makes both opening and creating fail, whatever rights
  // the test runs with.
  std::filesystem::create_directory(kUserDatabaseName);
  platform::ScriptedConsole console;
  const RunResult result = Run({"/C"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(output, "");
  EXPECT_EQ(errors, "ERROR: File can not be opend\n");
}

// Every user's key, from which all his passwords come, is in memory from
// the first read of USERS.TDB on: no run leaves the process dumpable, also
// one that ends before any site key is loaded. In a child, which starts
// dumpable, so that the test process keeps its own state.
TEST_F(ManagerRunTest, EveryRunIsKeptOutOfCoreDumpsFromTheStart) {
  MakeDatabase({StoredUser("Ann")});
  UserFile.Close();
  // The child's verdict travels as its exit code, since an expectation that failed there would not
  // be counted in the parent.
  enum : int { kPrivate = 0, kDumpable = 1, kCannotStart = 2 };
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"/C"}, std::vector<std::string>{}}) {
    SCOPED_TRACE(arguments.empty() ? "interactive, no TAVOMGR.CFG" : "/C");
    const ManagerCall call = CallOf(arguments);
    (void)std::fflush(stdout);
    // The flush comes before the fork because the child inherits a copy of any buffered text, and
    // its freopen would write that out a second time.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(kCannotStart);
      // A child inherits the flag, and an earlier run in this process may have cleared it already.
      // Without this reset the check could pass although RunManager did nothing.
      if (prctl(PR_SET_DUMPABLE, 1, 0, 0, 0) != 0) _exit(kCannotStart);
      try {
        RunManager(call);
      } catch (...) {
        // Nothing may unwind past this point: the child would carry on as a second copy of the
        // test program. For the same reason it leaves by _exit, which skips teardown and exit
        // handlers.
        _exit(kCannotStart);
      }
      _exit(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0 ? kPrivate : kDumpable);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code to read, so that is ruled out first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kPrivate);
  }
}

TEST_F(ManagerRunTest, StatusLineClearsTheOldTextAndKeepsCursorAndColours) {
  platform::ScriptedConsole console;
  platform::Window(1, 1, 80, 25);
  platform::GotoXY(5, 6);
  platform::SetTextAttr(0x4E);
  StatusLine("10 users in database");
  StatusLine("9 users in database");
  // The new text is one character shorter than the old: 19 characters and 40 blanks fill the 59
  // columns, so an "e" left over from the first would show.
  EXPECT_EQ(console.Row(25).substr(20, 59), "9 users in database" + std::string(40, ' '));
  EXPECT_EQ(console.Attr(21, 25), 0x70);
  EXPECT_EQ(console.Attr(79, 25), 0x70);
  EXPECT_EQ(platform::TextAttr(), 0x4E);
  EXPECT_EQ(platform::WhereX(), 5);
  EXPECT_EQ(platform::WhereY(), 6);
  StatusLine(std::string(70, 'x'));
  // Sixty columns are read here, one more than the field has: of the 70 characters 59 are kept,
  // and column 80 stays blank.
  EXPECT_EQ(console.Row(25).substr(20, 60), std::string(59, 'x') + ' ');
}

TEST_F(ManagerRunTest, RecordUpdatedBoxWaitsAndRestoresTheScreen) {
  platform::ScriptedConsole console;
  Desktop();
  const std::string before = console.Screen();
  console.Key(0);
  console.Key(platform::key::kF10);
  console.Key('a');
  ShowRecordUpdated();
  EXPECT_EQ(console.Screen(), before);
  // The 0 and the F10 code count as one key press. The box must take both and leave the 'a'; one
  // that took only the 0 would leave two.
  EXPECT_EQ(console.KeysLeft(), 1u);
}

TEST_F(ManagerRunTest, DuplicateNameBoxGivesBackTheCallersWindow) {
  struct Case {
    const char* what;
    int x1, y1, x2, y2;
  };
  const Case cases[] = {{"add-user window", 16, 7, 62, 16},
                        {"another window", 3, 3, 77, 23},
                        {"whole screen", 1, 1, 80, 25}};
  for (const Case& c : cases) {
    platform::ScriptedConsole console;
    Desktop();
    const std::string before = console.Screen();
    platform::Window(c.x1, c.y1, c.x2, c.y2);
    console.Key('a');
    ShowDuplicateName(kit::CurrentWindowBox());
    EXPECT_EQ(console.Screen(), before) << c.what;
    // CurrentWindow counts corners from 0 and Window from 1, so a left edge set as 16 comes back
    // as 15.
    const platform::WindowCorners w = platform::CurrentWindow();
    EXPECT_EQ(w.left + 1, c.x1) << c.what;
    EXPECT_EQ(w.top + 1, c.y1) << c.what;
    EXPECT_EQ(w.right + 1, c.x2) << c.what;
    EXPECT_EQ(w.bottom + 1, c.y2) << c.what;
    // The text colour is 0x70 after the box in every case, so a caller that writes in another
    // colour has to set it again.
    EXPECT_EQ(platform::TextAttr(), 0x70) << c.what;
  }
}

}  // namespace
}  // namespace manager
