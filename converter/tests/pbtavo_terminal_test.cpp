// pbtavo in a terminal, as a site operator runs it by hand: the screen is
// drawn as the run goes (its bars move), and once it has ended its final
// screen stays in the terminal in its colours, the shell's next line below.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "site_fixture.h"
#include "test-support/tmux_pane.h"

namespace converter::testing {
namespace {

using testsupport::DosAttribute;
using testsupport::PaneCell;
using testsupport::ShellQuoted;
using testsupport::TmuxPane;

std::string RowText(const std::vector<PaneCell>& row) {
  std::string text;
  for (const PaneCell& cell : row) text += cell.glyph;
  return text;
}

int FullBlocks(const std::string& row) {
  int n = 0;
  for (std::size_t at = row.find("\u2588"); at != std::string::npos;
       at = row.find("\u2588", at + 1)) {
    ++n;
  }
  return n;
}

// Neither gone nor a zombie that its shell has not yet waited for.
bool Running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const std::size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

struct Terminal {
  const char* name;
  const char* type;
  bool alternateScreen;  // the Linux console has none: the picture is redrawn
};

void PrintTo(const Terminal& terminal, std::ostream* out) {
  *out << terminal.name;
}

class PbtavoInTerminal : public ::testing::TestWithParam<Terminal> {
 protected:
  void SetUp() override {
    if (!testsupport::HaveTmux()) GTEST_SKIP() << "tmux is not installed";
    StartKit();
    for (const char* d : {"prog", "pb/users", "work"}) fs::create_directories(dir_.path() / d);
    fs::create_symlink(fs::path(TAVO_BIN_DIR) / "pbtavo", dir_.path() / "prog/pbtavo");
    WriteSiteKeys(dir_.path() / "prog/SITEKEYS.CFG", "SITE12=55501234\n");
    WriteBytes(dir_.path() / "pb/CONFIG.PRO", ConfigPro((dir_.path() / "pb/users").string()));
    WriteProBoardFiles(dir_.path() / "pb/users", {MakeSiteUser("Known User", 50)});
  }

  // The shell's line before the program, the program, then its exit code.
  std::string Script(const std::string& terminal) {
    // Where the leak checker runs: ncurses keeps the pre-screen of a terminal
    // type it could not load (a plain xterm's richer types are tried first)
    // for the life of the process.
    WriteText(dir_.path() / "lsan.supp", "leak:new_prescr\n");
    return "export LSAN_OPTIONS=print_suppressions=0:suppressions=" +
           ShellQuoted((dir_.path() / "lsan.supp").string()) +
           "\n"
           "printf 'before\\n'\ncd " +
           ShellQuoted((dir_.path() / "work").string()) + "\nenv TERM=" + terminal +
           " LANG=C.UTF-8 PB=" + ShellQuoted((dir_.path() / "pb").string()) + " " +
           ShellQuoted((dir_.path() / "prog/pbtavo").string()) +
           "\necho \"exit=$?\"\nexec sleep 600\n";
  }

  TempDir dir_;
};

TEST_P(PbtavoInTerminal, BarsMoveAsTheRunGoesAndTheColouredScreenStaysAfterIt) {
  // A run long enough to be watched: 300,000 users, none of whom the site
  // gets (their subscriptions have run out), so nothing but the screen and
  // the one known user's demotion is written. A missing log directory ends
  // it with an error line after a complete conversion.
  formats::ConverterSettings settings = TestSettings(12);
  settings.SetLogPath((dir_.path() / "no-such-dir").string());
  WriteBytes(dir_.path() / "prog/PBTAVO.CFG", {settings.bytes.begin(), settings.bytes.end()});
  constexpr int kUsers = 300000;
  std::vector<TvoUser> users;
  const kit::PackedDate expired = DaysFromToday(-1);
  users.push_back({"Known User", 1000000, 30, expired, 1});
  for (int i = 0; i < kUsers; ++i) {
    users.push_back({"Passing User " + std::to_string(i), 1000001 + i, 30, expired, 1});
  }
  WriteCompiledDatabase(dir_.path() / "work/USERS.TVO", users);

  TmuxPane pane;
  pane.Start(Script(GetParam().type), 80, 30);

  // Row 15 of the live screen holds the bar of the users converted. The run
  // is held (SIGSTOP) while the bar is read and let go on for a few
  // milliseconds between readings, so that it is watched at several points
  // however fast the machine is.
  pid_t program = 0;
  ASSERT_TRUE(pane.WaitFor([&] { return (program = pane.ProgramPid()) > 0; })) << pane.Text();
  std::set<int> seen;
  while (Running(program)) {
    ::kill(program, SIGSTOP);
    seen.insert(FullBlocks(pane.Tmux("capture-pane -p -t e2e -S 14 -E 14")));
    ::kill(program, SIGCONT);
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
  ASSERT_TRUE(pane.WaitForText("exit=")) << pane.Text();
  const bool partial = std::any_of(seen.begin(), seen.end(), [](int n) { return n > 0 && n < 50; });
  EXPECT_TRUE(partial) << "bar lengths seen while running: " << ::testing::PrintToString(seen);
  EXPECT_GE(seen.size(), 2u) << "the bar grew while it was watched";

  // Back on the shell's screen (the shell's line above, unless the picture
  // had to take its place), the final screen, then the shell's next line.
  EXPECT_EQ(pane.Format("#{alternate_on}"), "0");
  const std::vector<std::vector<PaneCell>> cells = pane.Cells();
  const int top = GetParam().alternateScreen ? 1 : 0;
  ASSERT_GE(cells.size(), std::size_t(top + 24)) << pane.Text();
  if (top == 1) {
    EXPECT_EQ(RowText(cells[0]), "before");
  }
  const auto row = [&](int y) { return RowText(cells[top + y - 1]); };
  const auto at = [&](int x, int y) {
    const std::vector<PaneCell>& cellsOfRow = cells[top + y - 1];
    return x <= int(cellsOfRow.size()) ? DosAttribute(cellsOfRow[x - 1]) : -1;
  };
  EXPECT_EQ(at(5, 1), 0x19) << "title box frame\n" << pane.Text();
  EXPECT_EQ(at(40, 7), 0x2F) << "site banner";
  EXPECT_EQ(FullBlocks(row(13)), 50);
  EXPECT_EQ(FullBlocks(row(15)), 50);
  EXPECT_EQ(row(17), "0 New users were added to database.");
  EXPECT_EQ(at(1, 17), 0x07);
  EXPECT_EQ(row(19), "1 Users were moved to Basic Security.");
  EXPECT_EQ(row(21), "ERROR: LOG path does not exist: " + (dir_.path() / "no-such-dir").string())
      << pane.Text();
  for (int x = 1; x <= 30; ++x) EXPECT_EQ(at(x, 21), 0x0C) << "error line, column " << x;
  // The conversion is done all the same: the log's line is no failure.
  EXPECT_EQ(row(22), "The conversion is complete; only its entry in PBTAVO.LOG is missing.");
  EXPECT_EQ(at(1, 22), 0x0E) << "a warning";
  EXPECT_EQ(row(23), "exit=0");
  EXPECT_EQ(at(1, 23), 0x07) << "the colours end with the screen";
  // Where the live picture had a screen of its own, the shell's lines keep
  // just the final one.
  if (top == 1) {
    const std::string all = pane.Text(true);
    EXPECT_EQ(all.find("Reading BBS database:"), all.rfind("Reading BBS database:")) << all;
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, PbtavoInTerminal,
                         ::testing::Values(Terminal{"tmux", "tmux-256color", true},
                                           // Claims 8 colours; the 16 it has are taken.
                                           Terminal{"xterm", "xterm", true},
                                           Terminal{"linux", "linux", false}),
                         [](const ::testing::TestParamInfo<Terminal>& test) {
                           return std::string(test.param.name);
                         });

}  // namespace
}  // namespace converter::testing
