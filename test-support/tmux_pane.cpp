/*
 * Runs a script in a tmux session of its own and reads back what the pane shows. The constructor
 * picks a socket name and a directory, Start writes the script there and opens the session, and
 * the later calls reach the same server through the socket. A capture with colours goes through
 * ParsePaneCapture, which gives cells that DosAttribute can turn into DOS attribute bytes. The
 * destructor stops the server before it removes the directory.
 */
#include "test-support/tmux_pane.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "test-support/unusual_files.h"

namespace testsupport {

namespace {

std::string Run(const std::string& command) {
  std::string out;
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  // A command that cannot be started gives the same empty string as one that prints nothing, and
  // its error output is dropped.
  if (pipe == nullptr) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

void ApplySgr(const std::string& params, PaneCell& pen) {
  std::vector<int> p;
  std::stringstream in(params);
  std::string item;
  while (std::getline(in, item, ';')) p.push_back(item.empty() ? 0 : std::stoi(item));
  // An empty sequence means a reset, the same as a 0.
  if (p.empty()) p.push_back(0);
  for (std::size_t i = 0; i < p.size(); ++i) {
    const int v = p[i];
    if (v == 0) {
      pen = PaneCell{};
    } else if (v == 1) {
      pen.bold = true;
    } else if (v == 5) {
      pen.blink = true;
    } else if (v == 22) {
      pen.bold = false;
    } else if (v == 25) {
      pen.blink = false;
    } else if (v >= 30 && v <= 37) {
      pen.fg = v - 30;
    } else if (v >= 90 && v <= 97) {
      // Bright colours become 8 to 15, so 91 is stored as 9.
      pen.fg = v - 90 + 8;
    } else if (v == 39) {
      pen.fg = -1;
    } else if (v >= 40 && v <= 47) {
      pen.bg = v - 40;
    } else if (v >= 100 && v <= 107) {
      pen.bg = v - 100 + 8;
    } else if (v == 49) {
      pen.bg = -1;
    } else if ((v == 38 || v == 48) && i + 2 < p.size() && p[i + 1] == 5) {
      (v == 38 ? pen.fg : pen.bg) = p[i + 2];
      // Skips the two numbers just used. In 38;5;12 the 5 would otherwise be read as blink.
      i += 2;
    }
  }
}

}  // namespace

bool HaveTmux() {
  return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

int DosAttribute(const PaneCell& cell) {
  // Terminals count red as 1 and blue as 4, DOS the other way round. Bold yellow on blue, 3 and 4,
  // becomes 6 + 8 = 14 on 1, so 0x1E; a cell with default colours gives 0x07.
  static const int kToDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  int fg = cell.fg < 0 ? 7 : cell.fg;
  if (cell.bold && fg < 8) fg += 8;
  const int bg = cell.bg < 0 ? 0 : cell.bg;
  const int dosFg = kToDos[fg & 7] | (fg & 8);
  return (cell.blink ? 0x80 : 0) | (kToDos[bg & 7] << 4) | dosFg;
}

std::vector<std::vector<PaneCell>> ParsePaneCapture(const std::string& text) {
  std::vector<std::vector<PaneCell>> rows(1);
  PaneCell pen;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == 0x1b && i + 1 < text.size() && text[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < text.size() && !(text[end] >= 0x40 && text[end] <= 0x7e)) ++end;
      if (end < text.size() && text[end] == 'm') ApplySgr(text.substr(i + 2, end - i - 2), pen);
      // Jumps to the letter that ends the sequence. Those not ending in m are passed over without
      // effect, and one cut off by the end of the text ends the loop.
      i = end;
    } else if (c == '\n') {
      rows.emplace_back();  // the pen carries over: tmux only writes changes
    } else {
      const std::size_t length = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
      PaneCell cell = pen;
      cell.glyph = text.substr(i, length);
      rows.back().push_back(cell);
      i += length - 1;
    }
  }
  return rows;
}

TmuxPane::TmuxPane() {
  static int counter = 0;
  // The counter keeps several panes of one process on separate servers.
  socket_ = "tavo-pane-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
  char dir[] = "/tmp/tavo-pane-XXXXXX";
  dir_ = mkdtemp(dir) ? dir : "/tmp";
}

TmuxPane::~TmuxPane() {
  Tmux("kill-server");
  // /tmp itself is the fallback when no directory could be made, and it must not be deleted.
  if (dir_ != "/tmp") std::system(("rm -rf " + ShellQuoted(dir_)).c_str());
}

void TmuxPane::Start(const std::string& script, int columns, int rows) {
  const std::string file = dir_ + "/run.sh";
  std::ofstream(file) << script;
  // The file name is quoted twice, for the shell that runs tmux and for the one that tmux starts.
  Tmux("-f /dev/null new-session -d -s e2e -x " + std::to_string(columns) + " -y " +
       std::to_string(rows) + " " + ShellQuoted("sh " + ShellQuoted(file)) +
       " \\; set-option -g history-limit 2000");
}

std::string TmuxPane::Tmux(const std::string& args) const {
  return Run("tmux -L " + socket_ + " " + args);
}

std::string TmuxPane::Text(bool history) const {
  return Tmux(std::string("capture-pane -p ") + (history ? "-S - " : "") + "-t e2e");
}

std::vector<std::vector<PaneCell>> TmuxPane::Cells(bool history) const {
  return ParsePaneCapture(
      Tmux(std::string("capture-pane -p -e ") + (history ? "-S - " : "") + "-t e2e"));
}

std::string TmuxPane::Format(const std::string& format) const {
  std::string out = Tmux("display-message -p -t e2e " + ShellQuoted(format));
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

bool TmuxPane::WaitFor(const std::function<bool()>& condition, int seconds) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // One last look, for a condition that came true during the final sleep; with 0 seconds it is the
  // only one.
  return condition();
}

bool TmuxPane::WaitForText(const std::string& text, int seconds) const {
  return WaitFor([&] { return Text().find(text) != std::string::npos; }, seconds);
}

int TmuxPane::ProgramPid() const {
  const std::string shell = Format("#{pane_pid}");
  std::ifstream children("/proc/" + shell + "/task/" + shell + "/children");
  std::vector<int> pids;
  for (int pid; children >> pid;) pids.push_back(pid);
  // The pid counts only if the pane's process has exactly one child; with none or several the
  // result is 0.
  return pids.size() == 1 ? pids.front() : 0;
}

}  // namespace testsupport
