// The real terminal, through ncursesw. Started only when the first picture
// is shown, and only when standard input and output are terminals, so that
// a program that prints one line never touches the terminal's modes.

#define NCURSES_WIDECHAR 1

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>

#include "platform/console_backend.h"
#include "platform/console_colors.h"
#include "platform/console_colour_text.h"
#include "platform/console_cp437.h"
#include "platform/console_keys.h"
#include "platform/console_terminfo.h"

namespace platform {
namespace detail {
namespace {

// How long a lone Esc waits for the rest of a key's sequence: long enough for
// the bytes of one key to cross an ssh link, still short for a person.
constexpr int kDefaultEscDelay = 100;

// What the signal handlers need, prepared while the terminal starts: they
// may only write bytes and set terminal modes.
volatile std::sig_atomic_t fullScreen = 0;
volatile std::sig_atomic_t resized = 0;
volatile std::sig_atomic_t continued = 0;
termios shellModes{}, programModes{};
// The terminal whose modes are set: the keyboard's, or for a program that
// only draws, the screen's (its input may be a file).
int modesFd = STDIN_FILENO;
char leaveSequence[512];
std::size_t leaveLength = 0;
char enterSequence[256];
std::size_t enterLength = 0;

void WriteAll(const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = write(STDOUT_FILENO, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

void LeaveFullScreenNow() {
  if (!fullScreen) return;
  WriteAll(leaveSequence, leaveLength);
  tcsetattr(modesFd, TCSADRAIN, &shellModes);
  fullScreen = 0;
}

void OnTerminate(int sig) {
  LeaveFullScreenNow();
  _exit(128 + sig);
}

void OnFatal(int sig) {
  LeaveFullScreenNow();
  (void)std::signal(sig, SIG_DFL);
  (void)std::raise(sig);
}

void Catch(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(sig, &action, nullptr);
}

void OnStop(int) {
  const int savedErrno = errno;
  const bool wasFullScreen = fullScreen;
  LeaveFullScreenNow();
  (void)std::signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  (void)std::raise(SIGTSTP);
  // Running again after SIGCONT.
  Catch(SIGTSTP, OnStop);
  if (wasFullScreen) {
    tcsetattr(modesFd, TCSADRAIN, &programModes);
    WriteAll(enterSequence, enterLength);
    fullScreen = 1;
  }
  continued = 1;
  errno = savedErrno;
}

void OnContinue(int) {
  // Stopped by a signal we could not see (SIGSTOP): the shell may have put
  // its own modes back meanwhile.
  if (fullScreen) tcsetattr(modesFd, TCSADRAIN, &programModes);
  continued = 1;
}

void OnResize(int) {
  resized = 1;
}

void CatchUnlessIgnored(int sig, void (*handler)(int)) {
  struct sigaction current {};
  sigaction(sig, nullptr, &current);
  if (current.sa_handler != SIG_IGN) Catch(sig, handler);
}

void InstallSignalHandlers() {
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) CatchUnlessIgnored(sig, OnTerminate);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) Catch(sig, OnFatal);
  CatchUnlessIgnored(SIGTSTP, OnStop);
  Catch(SIGCONT, OnContinue);
  Catch(SIGWINCH, OnResize);
}

// A terminfo string without its padding ("$<5>"), appended to a buffer.
void AppendCapability(const char* name, char* buffer, std::size_t size, std::size_t& length) {
  const char* s = TerminfoString(name);
  if (s == nullptr) return;
  for (; *s != '\0'; ++s) {
    if (s[0] == '$' && s[1] == '<') {
      while (*s != '\0' && *s != '>') ++s;
      if (*s == '\0') break;
      continue;
    }
    if (length + 1 < size) buffer[length++] = *s;
  }
}

bool LocaleIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

// Boxes must not vanish in a locale that cannot say them: take a UTF-8
// locale where the system has one, else draw with the line-drawing set.
bool ChooseUnicodeLocale() {
  (void)std::setlocale(LC_CTYPE, "");
  if (LocaleIsUtf8()) return true;
  for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8", "en_US.utf8"}) {
    if (std::setlocale(LC_CTYPE, name) != nullptr && LocaleIsUtf8()) return true;
  }
  (void)std::setlocale(LC_CTYPE, "");
  return false;
}

int EscDelayFromEnvironment() {
  const char* value = std::getenv("ESCDELAY");
  if (value == nullptr || *value == '\0') return kDefaultEscDelay;
  char* end = nullptr;
  const long ms = std::strtol(value, &end, 10);
  if (*end != '\0' || ms < 0 || ms > 10000) return kDefaultEscDelay;
  return static_cast<int>(ms);
}

// A terminal type that cannot put the cursor at a cell (no "cup") cannot
// show a picture: its text would land wherever the last line ended.
bool PlacesTheCursor() {
  return TerminfoString("cup") != nullptr;
}

NeedsTerminal UnusableType(const char* term) {
  return NeedsTerminal("this program cannot use the terminal type \"" +
                       std::string(term ? term : "") + "\"; set TERM to the terminal's type");
}

long NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

class Terminal final : public ConsoleBackend {
 public:
  void Present() override;
  int ReadByte() override;
  bool KeyWaiting() override;
  void Sleep(int ms) override;
  void End(int keepRows) override;
  bool PrintFinal(std::FILE* out) override;
  // Drawn only, never read from: a terminal that cannot be used leaves the
  // program headless instead of ending it.
  void ForBatch() { batch_ = true; }

 private:
  void Start();
  void SetUpColours();
  void TeachKeys();
  void TakeSignals();
  bool TooSmall() const;
  void DrawPicture();
  void DrawNotice(int rows, int columns);
  void DrawCell(int x, int y, std::uint8_t ch, std::uint8_t attr);
  void ShowCursor(int visibility);
  bool ReadInput(int timeoutMs);
  [[noreturn]] void TerminalGone();

  bool started_ = false, ended_ = false, unicode_ = true;
  bool batch_ = false, unusable_ = false;
  SCREEN* screen_ = nullptr;
  ColourDepth depth_ = ColourDepth::kMono;
  int escDelay_ = kDefaultEscDelay;
  int cursorShown_ = -1;
  long lastInputMs_ = 0;
  KeyDecoder decoder_;
  std::deque<int> keys_;
};

void EndAtExit() {
  TerminalBackend().End(0);
}

void Terminal::Start() {
  if (started_ || unusable_) return;
  if (batch_) modesFd = STDOUT_FILENO;
  unicode_ = ChooseUnicodeLocale();
  tcgetattr(modesFd, &shellModes);
  escDelay_ = EscDelayFromEnvironment();
  const char* term = std::getenv("TERM");
  // Plain "xterm" claims 8 colours, yet every terminal that still calls
  // itself so has the 16 of the aixterm extension; bold-as-bright would
  // show yellow as bold brown where bold no longer brightens.
  if (term != nullptr && std::strcmp(term, "xterm") == 0) {
    for (const char* richer : {"xterm-16color", "xterm-256color"}) {
      screen_ = newterm(richer, stdout, stdin);
      if (screen_ != nullptr) break;
    }
  }
  if (screen_ == nullptr) screen_ = newterm(nullptr, stdout, stdin);
  if (screen_ != nullptr && !PlacesTheCursor()) {
    endwin();
    delscreen(screen_);
    screen_ = nullptr;
  }
  if (screen_ == nullptr && batch_) {
    unusable_ = true;
    return;
  }
  if (screen_ == nullptr) throw UnusableType(term);
  started_ = true;
  set_term(screen_);
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);
  set_escdelay(escDelay_);
  SetUpColours();
  tcgetattr(modesFd, &programModes);
  leaveLength = enterLength = 0;
  AppendCapability("sgr0", leaveSequence, sizeof leaveSequence, leaveLength);
  AppendCapability("cnorm", leaveSequence, sizeof leaveSequence, leaveLength);
  AppendCapability("rmcup", leaveSequence, sizeof leaveSequence, leaveLength);
  // A terminal without a screen of its own for full-screen programs (the
  // Linux console, a VT100) would keep the picture of a run ended by a
  // signal, the shell's prompt somewhere in it: it is cleared instead.
  const char* alternate = TerminfoString("rmcup");
  if (alternate == nullptr || *alternate == '\0') {
    AppendCapability("clear", leaveSequence, sizeof leaveSequence, leaveLength);
  }
  AppendCapability("smcup", enterSequence, sizeof enterSequence, enterLength);
  TeachKeys();
  decoder_.SetEightBitInput(!unicode_);
  InstallSignalHandlers();
  fullScreen = 1;
  (void)std::atexit(EndAtExit);
}

void Terminal::SetUpColours() {
  depth_ = ColourDepth::kMono;
  if (!has_colors() || start_color() == ERR) return;
  if (COLORS >= 16 && COLOR_PAIRS >= PairsNeeded(ColourDepth::kSixteen)) {
    depth_ = ColourDepth::kSixteen;
  } else if (COLORS >= 8 && COLOR_PAIRS >= PairsNeeded(ColourDepth::kEight)) {
    depth_ = ColourDepth::kEight;
  } else {
    return;
  }
  assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  for (int pair = 1; pair < PairsNeeded(depth_); ++pair) {
    const PairColours c = ColoursOfPair(pair, depth_);
    init_pair(static_cast<short>(pair), static_cast<short>(c.foreground),
              static_cast<short>(c.background));
  }
}

void Terminal::TeachKeys() {
  const struct {
    const char* capability;
    int code;
  } keys[] = {
      {"kf1", key::kF1},   {"kf2", key::kF2},     {"kf3", key::kF3},     {"kf4", key::kF4},
      {"kf5", key::kF5},   {"kf6", key::kF6},     {"kf7", key::kF7},     {"kf8", key::kF8},
      {"kf9", key::kF9},   {"kf10", key::kF10},   {"khome", key::kHome}, {"kend", key::kEnd},
      {"kpp", key::kPgUp}, {"knp", key::kPgDn},   {"kich1", key::kIns},  {"kdch1", key::kDel},
      {"kcuu1", key::kUp}, {"kcud1", key::kDown}, {"kcub1", key::kLeft}, {"kcuf1", key::kRight}};
  for (const auto& k : keys) {
    const char* s = TerminfoString(k.capability);
    if (s != nullptr) decoder_.AddSequence(s, k.code);
  }
}

void Terminal::TakeSignals() {
  if (resized) {
    resized = 0;
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
      resizeterm(size.ws_row, size.ws_col);
    }
    werase(stdscr);
    clearok(curscr, TRUE);
  }
  if (continued) {
    continued = 0;
    // The terminal showed the shell meanwhile: the cursor is visible and
    // nothing of the picture is left.
    cursorShown_ = -1;
    curs_set(1);
    clearok(curscr, TRUE);
  }
}

bool Terminal::TooSmall() const {
  int rows = 0, columns = 0;
  getmaxyx(stdscr, rows, columns);
  return rows < kScreenRows || columns < kScreenColumns;
}

void Terminal::DrawCell(int x, int y, std::uint8_t ch, std::uint8_t attr) {
  const ColourLook look = LookOf(attr, depth_);
  attr_t a = A_NORMAL;
  if (look.flags & kLookBold) a |= A_BOLD;
  if (look.flags & kLookBlink) a |= A_BLINK;
  if (look.flags & kLookReverse) a |= A_REVERSE;
  if (unicode_) {
    const wchar_t glyph[2] = {static_cast<wchar_t>(cp437::ToUnicode(ch)), L'\0'};
    cchar_t cell;
    setcchar(&cell, glyph, a, static_cast<short>(look.pair), nullptr);
    mvwadd_wch(stdscr, y, x, &cell);
    return;
  }
  const char letter = cp437::LineDrawingLetter(ch);
  const chtype c =
      letter != 0 ? NCURSES_ACS(letter) : static_cast<unsigned char>(cp437::AsciiStandIn(ch));
  mvwaddch(stdscr, y, x, c | a | COLOR_PAIR(look.pair));
}

void Terminal::DrawPicture() {
  const CrtState& crt = Crt();
  for (int y = 0; y < kScreenRows; ++y) {
    for (int x = 0; x < kScreenColumns; ++x) {
      const int offset = (y * kScreenColumns + x) * 2;
      DrawCell(x, y, crt.video[offset], crt.video[offset + 1]);
    }
  }
  const bool hidden = (crt.cursorStart & 0x20) != 0;
  ShowCursor(hidden ? 0 : (crt.cursorEnd - crt.cursorStart >= 3 ? 2 : 1));
  wmove(stdscr, crt.cursorY, crt.cursorX);
}

void Terminal::DrawNotice(int rows, int columns) {
  werase(stdscr);
  const std::string lines[] = {
      "This program needs a window of at least 80 x 25 characters.",
      "The window has " + std::to_string(columns) + " x " + std::to_string(rows) + ".",
      "Please make it larger; the picture comes back at once."};
  int y = 0;
  for (const std::string& line : lines) {
    for (std::size_t at = 0; at < line.size() && y < rows;
         at += static_cast<std::size_t>(columns)) {
      mvwaddnstr(stdscr, y++, 0, line.c_str() + at, columns);
    }
  }
  ShowCursor(0);
}

void Terminal::ShowCursor(int visibility) {
  if (visibility == cursorShown_) return;
  // Not every terminal has a very visible cursor; the normal one will do.
  if (curs_set(visibility) == ERR && visibility == 2) curs_set(1);
  cursorShown_ = visibility;
}

void Terminal::Present() {
  if (!started_) Start();
  if (ended_ || unusable_) return;
  TakeSignals();
  int rows = 0, columns = 0;
  getmaxyx(stdscr, rows, columns);
  if (rows < kScreenRows || columns < kScreenColumns) {
    DrawNotice(rows, columns);
  } else {
    DrawPicture();
  }
  wnoutrefresh(stdscr);
  doupdate();
}

[[noreturn]] void Terminal::TerminalGone() {
  End(0);
  std::exit(128 + SIGHUP);
}

// Waits up to timeoutMs for bytes and decodes them; false when none came.
bool Terminal::ReadInput(int timeoutMs) {
  pollfd in{STDIN_FILENO, POLLIN, 0};
  const int ready = poll(&in, 1, timeoutMs);
  if (ready < 0) return false;  // a signal: the caller looks at its flags
  if (ready == 0) {
    if (decoder_.Pending() && NowMs() - lastInputMs_ >= escDelay_) decoder_.Flush(keys_);
    return false;
  }
  if ((in.revents & POLLIN) == 0) TerminalGone();
  char bytes[256];
  const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
  if (n <= 0) TerminalGone();
  lastInputMs_ = NowMs();
  for (ssize_t i = 0; i < n; ++i) decoder_.Feed(static_cast<std::uint8_t>(bytes[i]), keys_);
  return true;
}

int Terminal::ReadByte() {
  if (ended_) throw NeedsTerminal();
  while (keys_.empty()) {
    Present();
    const bool small = TooSmall();
    // The timeout only bounds how late a signal that slipped in before the
    // wait is noticed.
    ReadInput(decoder_.Pending() ? escDelay_ : 500);
    // Keys typed blind at the notice would act on a picture nobody saw.
    if (small) keys_.clear();
  }
  const int b = keys_.front();
  keys_.pop_front();
  return b;
}

bool Terminal::KeyWaiting() {
  if (ended_) return false;
  if (keys_.empty()) ReadInput(0);
  return !keys_.empty();
}

void Terminal::Sleep(int ms) {
  const long until = NowMs() + ms;
  for (long left = ms; left > 0; left = until - NowMs()) {
    const long slice = left < 50 ? left : 50;
    timespec t{slice / 1000, (slice % 1000) * 1000000L};
    nanosleep(&t, nullptr);
    if (resized || continued) Present();
  }
}

void Terminal::End(int keepRows) {
  if (started_ && !ended_) {
    Present();
    endwin();
    fullScreen = 0;
    ended_ = true;
  }
  if (keepRows > 0) PrintRows(keepRows, stdout);
}

bool Terminal::PrintFinal(std::FILE* out) {
  if (!batch_ || unusable_) return PrintScreenAsText(out);
  ColourDepth depth = depth_;
  bool unicode = unicode_;
  std::string text;
  if (!started_) {
    if (!LoadTerminalDescription()) return PrintScreenAsText(out);
    unicode = ChooseUnicodeLocale();
    depth = DescribedColourDepth();
  } else if (!DescribedAlternateScreen()) {
    // The live picture is still on the screen: the final one takes its
    // place rather than a second copy under it.
    text = DescribedClearScreen();
  }
  text += ScreenInColour(Crt().video.data(), depth, unicode);
  return PutText(text, out);
}

}  // namespace

ConsoleBackend& TerminalBackend() {
  // Never destroyed: the exit handler may still need it.
  static Terminal* terminal = new Terminal;
  return *terminal;
}

ConsoleBackend& BatchTerminalBackend() {
  static Terminal* terminal = [] {
    auto* t = static_cast<Terminal*>(&TerminalBackend());
    t->ForBatch();
    return t;
  }();
  return *terminal;
}

}  // namespace detail

void StartConsole() {
  const bool interactive = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
  detail::InstallBackend(interactive ? &detail::TerminalBackend() : &detail::HeadlessBackend());
}

void StartBatchConsole() {
  detail::InstallBackend(isatty(STDOUT_FILENO) ? &detail::BatchTerminalBackend()
                                               : &detail::HeadlessBackend());
}

}  // namespace platform
