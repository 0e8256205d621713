// The terminal console end to end: the demo program runs in a private tmux
// server, keys go in with send-keys, the picture comes back with
// capture-pane and is read cell by cell, colours included.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "test-support/tmux_pane.h"

namespace {

#ifndef TAVO_CONSOLE_DEMO
#define TAVO_CONSOLE_DEMO ""
#endif

std::string Run(const std::string& command) {
  std::string out;
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// The pane's cells and the quoting come from the shared tmux support.
using Cell = testsupport::PaneCell;
using testsupport::DosAttribute;
using testsupport::HaveTmux;

std::string Quote(const std::string& s) {
  return testsupport::ShellQuoted(s);
}

std::vector<std::vector<Cell>> ParseCapture(const std::string& text) {
  return testsupport::ParsePaneCapture(text);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class TmuxPane {
 public:
  TmuxPane() {
    static int counter = 0;
    socket_ = "tavo-console-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
    char dir[] = "/tmp/tavo-console-XXXXXX";
    dir_ = mkdtemp(dir) ? dir : "/tmp";
  }
  ~TmuxPane() {
    Tmux("kill-server");
    std::system(("rm -rf " + Quote(dir_)).c_str());
  }

  // Starts the demo under the given environment in a window of the size.
  void Start(const std::string& environment, int columns, int rows) {
    std::ofstream script(dir_ + "/run.sh");
    // With job control, as in a user's shell, so that a stopped program
    // really stops; the test lets it go on by creating the file "resume".
    script << "set -m\n"
           << "cd " << Quote(dir_) << "\n"
           << "stty -g > before.txt\n"
           << Quote(TAVO_CONSOLE_DEMO) << "\n"
           << "status=$?\n"
           << "while [ $status -eq 148 ]; do\n"
           << "  stty -g > stopped.txt\n"
           << "  while [ ! -e resume ]; do sleep 0.02; done\n"
           << "  rm -f resume\n"
           << "  fg >/dev/null\n"
           << "  status=$?\n"
           << "done\n"
           << "echo \"exit=$status\"\n"
           << "stty -g > after.txt\n"
           << "echo finished\n"
           << "exec sleep 600\n";
    script.close();
    Tmux("-f /dev/null new-session -d -s e2e -x " + std::to_string(columns) + " -y " +
         std::to_string(rows) + " " +
         Quote("env " + environment + " sh " + Quote(dir_ + "/run.sh")) +
         " \\; set-option -g escape-time 0");
  }

  std::string Tmux(const std::string& args) const { return Run("tmux -L " + socket_ + " " + args); }
  void Keys(const std::string& keys) const { Tmux("send-keys -t e2e " + keys); }
  void Type(const std::string& text) const { Tmux("send-keys -t e2e -l " + Quote(text)); }
  // The bytes (hex) one by one, `ms` apart, as a slow link delivers a key.
  void Trickle(const std::vector<std::string>& hexBytes, int ms) const {
    std::string commands;
    for (const std::string& b : hexBytes) {
      if (!commands.empty())
        commands += " \\; run-shell -d " + std::to_string(ms / 1000.0) + " \\; ";
      commands += "send-keys -t e2e -H " + b;
    }
    Tmux(commands);
  }
  std::string Text() const { return Tmux("capture-pane -p -t e2e"); }
  std::vector<std::vector<Cell>> Cells() const {
    return ParseCapture(Tmux("capture-pane -p -e -t e2e"));
  }
  std::string Format(const std::string& format) const {
    std::string out = Tmux("display-message -p -t e2e " + Quote(format));
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  const std::string& Dir() const { return dir_; }

  // Polls the pane until the condition holds; false after ten seconds.
  bool WaitFor(const std::function<bool()>& condition) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
  }
  bool WaitForText(const std::string& text) const {
    return WaitFor([&] { return Text().find(text) != std::string::npos; });
  }
  // The attribute of cell (x, y), 1-based as on the DOS screen.
  int Attr(int x, int y) const {
    const auto cells = Cells();
    if (y > static_cast<int>(cells.size()) || x > static_cast<int>(cells[y - 1].size())) return -1;
    return DosAttribute(cells[y - 1][x - 1]);
  }
  std::string Glyph(int x, int y) const {
    const auto cells = Cells();
    if (y > static_cast<int>(cells.size()) || x > static_cast<int>(cells[y - 1].size())) return "";
    return cells[y - 1][x - 1].glyph;
  }
  bool WaitForAttr(int x, int y, int attr) const {
    return WaitFor([&] { return Attr(x, y) == attr; });
  }
  std::string ResultLine() const {
    std::stringstream lines(Text());
    std::string line;
    for (int y = 1; y <= 22 && std::getline(lines, line); ++y) {
    }
    return line;
  }
  bool WaitForResult(const std::string& text) const {
    return WaitFor([&] { return ResultLine().find(text) != std::string::npos; });
  }
  // The demo's process: the only child of the pane's shell.
  std::string DemoPid() const {
    const std::string shell = Format("#{pane_pid}");
    std::string children = ReadFile("/proc/" + shell + "/task/" + shell + "/children");
    while (!children.empty() && (children.back() == ' ' || children.back() == '\n')) {
      children.pop_back();
    }
    return children;
  }

  void ExpectTerminalRestored() const {
    ASSERT_TRUE(WaitForText("finished")) << Text();
    EXPECT_EQ(ReadFile(dir_ + "/before.txt"), ReadFile(dir_ + "/after.txt"))
        << "terminal modes restored";
    EXPECT_EQ(Format("#{alternate_on}"), "0");
    EXPECT_EQ(Format("#{cursor_flag}"), "1") << "cursor visible again";
  }

 private:
  std::string socket_, dir_;
};

struct Terminal {
  const char* name;
  const char* environment;
  bool alternateScreen;  // the Linux console has none
};
void PrintTo(const Terminal& terminal, std::ostream* out) {
  *out << terminal.name;
}

class ConsoleInTmuxTest : public ::testing::TestWithParam<Terminal> {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  }
};

TEST_P(ConsoleInTmuxTest, BoxMenuFormAndPromptWithKeysAndColours) {
  TmuxPane pane;
  pane.Start(GetParam().environment, 80, 25);
  ASSERT_TRUE(pane.WaitForText("Edit the form")) << pane.Text();

  // Box drawing and shades arrive as Unicode.
  EXPECT_EQ(pane.Glyph(10, 4), "\u250C");
  EXPECT_EQ(pane.Glyph(70, 18), "\u2518");
  EXPECT_EQ(pane.Glyph(36, 4), "\u2524");
  EXPECT_EQ(pane.Glyph(40, 18), "\u2500");
  EXPECT_EQ(pane.Glyph(1, 2), "\u2592");
  // Colours: title, box, dark edge, shadow, desktop, highlighted item.
  EXPECT_EQ(pane.Attr(3, 1), 0x1E);
  // Blanks show only their background, and terminals may clear them so.
  EXPECT_EQ(pane.Attr(30, 12) & 0xF0, 0x10);
  EXPECT_EQ(pane.Attr(10, 4), 0x1F);
  EXPECT_EQ(pane.Attr(70, 10), 0x10);
  EXPECT_EQ(pane.Attr(71, 10), 0x07);
  EXPECT_EQ(pane.Attr(72, 19), 0x07);
  EXPECT_EQ(pane.Attr(73, 10), 0x17);
  EXPECT_EQ(pane.Attr(14, 6), 0x2F);

  // The menu moves with the arrows, around the ring.
  pane.Keys("Down");
  EXPECT_TRUE(pane.WaitForAttr(14, 7, 0x2F));
  EXPECT_EQ(pane.Attr(14, 6), 0x1F);
  pane.Keys("Up Up");
  EXPECT_TRUE(pane.WaitForAttr(14, 9, 0x2F));
  pane.Keys("Down Enter");

  // The form: typed text (a letter of code page 437 included), the date
  // digits, F10.
  ASSERT_TRUE(pane.WaitForText("Name up to 20 characters")) << pane.Text();
  pane.Type("Jan\u00e9");
  pane.Keys("Down Left Left Left Left Left Left Left Left");
  ASSERT_TRUE(pane.WaitForText("Date DD-MM-YYYY"));
  pane.Type("31122025");
  pane.Keys("F10");
  EXPECT_TRUE(pane.WaitForResult("Name: Jan\u00e9  Date: 31-12-2025  Ended by: F10"))
      << pane.Text();

  // AskYesNo: Esc, the ring of two, Enter.
  pane.Keys("Down Enter");
  ASSERT_TRUE(pane.WaitForText("Exit without save ?"));
  EXPECT_EQ(pane.Attr(37, 8), 0x1F);
  EXPECT_EQ(pane.Attr(37, 9), 0x4F);
  EXPECT_EQ(pane.Attr(25, 9) & 0xF0, 0x40);
  pane.Keys("Escape");
  EXPECT_TRUE(pane.WaitForResult("Answer: No")) << pane.Text();
  EXPECT_EQ(pane.Text().find("Exit without save ?"), std::string::npos) << "screen put back";
  pane.Keys("Enter");
  ASSERT_TRUE(pane.WaitForText("Exit without save ?"));
  pane.Keys("Up Down Enter");
  EXPECT_TRUE(pane.WaitForResult("Answer: Yes")) << pane.Text();

  // Every key as its DOS code.
  pane.Keys("Down Enter");
  ASSERT_TRUE(pane.WaitForText("Press keys"));
  const struct {
    const char* keys;
    const char* codes;
  } batches[] = {
      {"F1 F2 F3 F4 F5", "0,59 0,60 0,61 0,62 0,63"},
      {"F6 F7 F8 F9 F10", "0,64 0,65 0,66 0,67 0,68"},
      {"Home End PPage NPage IC DC", "0,71 0,79 0,73 0,81 0,82 0,83"},
      {"Up Down Left Right", "0,72 0,80 0,75 0,77"},
      {"Tab BSpace Enter C-c", "9 8 13 3"},
      {"Escape", "27"},
      {"x", "27 120"},
  };
  const auto resultEndsWith = [&](const std::string& want) {
    return pane.WaitFor([&] {
      const std::string line = pane.ResultLine();
      return line.size() >= want.size() &&
             line.compare(line.size() - want.size(), want.size(), want) == 0;
    });
  };
  for (const auto& batch : batches) {
    pane.Keys(batch.keys);
    EXPECT_TRUE(resultEndsWith(batch.codes)) << batch.keys << ": " << pane.ResultLine();
  }
  // Alt and a letter or digit are the DOS extended keys, not an Esc.
  pane.Keys("M-x M-Q M-1 M-0");
  EXPECT_TRUE(resultEndsWith("120 0,45 0,16 0,120 0,129")) << pane.ResultLine();
  // An arrow whose bytes arrive 30 ms apart, as over ssh, is still the arrow.
  pane.Trickle({"1b", "5b", "42"}, 30);
  EXPECT_TRUE(resultEndsWith("0,129 0,80")) << pane.ResultLine();
  pane.Keys("q");
  ASSERT_TRUE(pane.WaitForAttr(14, 8, 0x2F));
  pane.Keys("Escape");

  pane.ExpectTerminalRestored();
  EXPECT_NE(pane.Text().find("exit=0"), std::string::npos);
  EXPECT_NE(pane.Text().find(" TAVO console demo - arrows, Enter, Esc\nexit=0"), std::string::npos)
      << "the first row stays after the end:\n"
      << pane.Text();
}

TEST_P(ConsoleInTmuxTest, TooSmallWindowShowsANoticeUntilResized) {
  TmuxPane pane;
  pane.Start(GetParam().environment, 80, 24);
  ASSERT_TRUE(pane.WaitForText("at least 80 x 25")) << pane.Text();
  EXPECT_NE(pane.Text().find("80 x 24"), std::string::npos);
  pane.Tmux("resize-window -t e2e -x 80 -y 25");
  ASSERT_TRUE(pane.WaitForText("Edit the form")) << pane.Text();
  EXPECT_EQ(pane.Attr(14, 6), 0x2F);
  pane.Tmux("resize-window -t e2e -x 70 -y 25");
  ASSERT_TRUE(pane.WaitForText("at least 80 x 25")) << pane.Text();
  pane.Tmux("resize-window -t e2e -x 100 -y 30");
  ASSERT_TRUE(pane.WaitForText("Edit the form")) << pane.Text();
  EXPECT_EQ(pane.Glyph(10, 4), "\u250C") << "anchored at the top left";
  pane.Keys("Escape");
  pane.ExpectTerminalRestored();
}

TEST_P(ConsoleInTmuxTest, SignalsRestoreTheTerminal) {
  TmuxPane pane;
  pane.Start(GetParam().environment, 80, 25);
  ASSERT_TRUE(pane.WaitForText("Edit the form"));
  const std::string pid = pane.DemoPid();
  ASSERT_FALSE(pid.empty());

  // Stopped: the shell's terminal is back; continued: the picture returns.
  ASSERT_EQ(std::system(("kill -TSTP " + pid).c_str()), 0);
  ASSERT_TRUE(pane.WaitFor([&] { return !ReadFile(pane.Dir() + "/stopped.txt").empty(); }));
  EXPECT_EQ(ReadFile(pane.Dir() + "/stopped.txt"), ReadFile(pane.Dir() + "/before.txt"));
  EXPECT_EQ(pane.Format("#{alternate_on}"), "0");
  EXPECT_EQ(pane.Format("#{cursor_flag}"), "1");
  if (!GetParam().alternateScreen) pane.Tmux("clear-history -t e2e \\; send-keys -t e2e -R");
  std::ofstream(pane.Dir() + "/resume").put('\n');
  if (GetParam().alternateScreen) {
    EXPECT_TRUE(pane.WaitFor([&] { return pane.Format("#{alternate_on}") == "1"; }));
  }
  EXPECT_TRUE(pane.WaitForText("Edit the form"));
  pane.Keys("Down");
  EXPECT_TRUE(pane.WaitForAttr(14, 7, 0x2F)) << "keys still arrive after the stop";

  ASSERT_EQ(std::system(("kill -TERM " + pid).c_str()), 0);
  pane.ExpectTerminalRestored();
  EXPECT_NE(pane.Text().find("exit=143"), std::string::npos) << pane.Text();
  // Without a screen of its own for the program, the picture is cleared: the
  // shell's prompt does not land in the middle of it.
  EXPECT_EQ(pane.Text().find("Edit the form"), std::string::npos) << pane.Text();
}

// A VT100, without colours or an alternate screen, as an old terminal or a
// serial line has it: SIGTERM leaves the shell a clean screen.
TEST(ConsoleInTmuxVt100Test, TerminationLeavesACleanScreen) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TmuxPane pane;
  pane.Start("TERM=vt100 LANG=C LC_ALL=C", 80, 25);
  ASSERT_TRUE(pane.WaitForText("Edit the form")) << pane.Text();
  const std::string pid = pane.DemoPid();
  ASSERT_FALSE(pid.empty());
  ASSERT_EQ(std::system(("kill -TERM " + pid).c_str()), 0);
  pane.ExpectTerminalRestored();
  EXPECT_NE(pane.Text().find("exit=143"), std::string::npos) << pane.Text();
  EXPECT_EQ(pane.Text().find("Edit the form"), std::string::npos) << pane.Text();
}

TEST_P(ConsoleInTmuxTest, FatalSignalRestoresTheTerminalAndStillKills) {
  TmuxPane pane;
  pane.Start(GetParam().environment, 80, 25);
  ASSERT_TRUE(pane.WaitForText("Edit the form"));
  const std::string pid = pane.DemoPid();
  ASSERT_FALSE(pid.empty());
  ASSERT_EQ(std::system(("kill -SEGV " + pid).c_str()), 0);
  pane.ExpectTerminalRestored();
  EXPECT_NE(pane.Text().find("exit=139"), std::string::npos) << pane.Text();
}

// Plain TERM=xterm claims 8 colours; the console takes the 16 that such
// terminals have, so bright colours are colours, not bold.
TEST(ConsoleInTmuxPlainXtermTest, BrightColoursWithoutBold) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TmuxPane pane;
  pane.Start("TERM=xterm LANG=C.UTF-8", 80, 25);
  ASSERT_TRUE(pane.WaitForText("Edit the form")) << pane.Text();
  const Cell title = pane.Cells()[0][2];
  EXPECT_EQ(title.glyph, "A");
  EXPECT_EQ(title.fg, 11);
  EXPECT_FALSE(title.bold);
  EXPECT_EQ(pane.Attr(14, 6), 0x2F);
  pane.Keys("Escape");
  pane.ExpectTerminalRestored();
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, ConsoleInTmuxTest,
    ::testing::Values(Terminal{"tmux", "TERM=tmux-256color LANG=C.UTF-8", true},
                      Terminal{"xterm", "TERM=xterm-256color LANG=C.UTF-8", true},
                      // The Linux console's keys and 8 colours, in a locale
                      // that is not UTF-8.
                      Terminal{"linux", "TERM=linux LANG=C LC_ALL=C", false}),
    [](const testing::TestParamInfo<Terminal>& test) { return std::string(test.param.name); });

}  // namespace
