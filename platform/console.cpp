/*
 * Keeps one shared screen state, which writes change in memory alone, and passes showing, keys and
 * waiting to the installed backend. Text goes through Write to PutGlyph, which wraps at the
 * window's edge and scrolls through LineFeed; key reads and delays present the picture before they
 * block. Each row also carries a flag saying that its text runs on, which scrolling and clearing
 * keep in step with the cells, so that ScreenAsText can join wrapped lines again.
 */
#include "platform/console.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/console_backend.h"
#include "platform/console_cp437.h"

namespace platform {
namespace detail {

namespace {
// Not owned here. While it is null, Backend() answers with the headless one.
ConsoleBackend* installed = nullptr;

// Codes 0 and FFh draw as empty cells in code page 437, so they count as blanks like the space.
bool IsBlank(std::uint8_t ch) {
  return ch == 0 || ch == ' ' || ch == 0xFF;
}
}  // namespace

CrtState& Crt() {
  static CrtState state = [] {
    CrtState s;
    for (int i = 0; i < kScreenBytes; i += 2) {
      s.video[i] = ' ';
      s.video[i + 1] = 7;
    }
    return s;
  }();
  return state;
}

void ResetCrt() {
  CrtState& s = Crt();
  // The fresh state has all video bytes zero, attribute included, so the cells are filled again
  // below.
  s = CrtState{};
  for (int i = 0; i < kScreenBytes; i += 2) {
    s.video[i] = ' ';
    s.video[i + 1] = 7;
  }
}

ConsoleBackend* InstallBackend(ConsoleBackend* backend) {
  ConsoleBackend* previous = installed;
  installed = backend;
  return previous;
}

ConsoleBackend& Backend() {
  return installed ? *installed : HeadlessBackend();
}

std::string RowText(int y) {
  const std::uint8_t* row = Crt().video.data() + y * kScreenColumns * 2;
  int end = kScreenColumns;
  while (end > 0 && IsBlank(row[(end - 1) * 2])) --end;
  std::string out;
  for (int x = 0; x < end; ++x) cp437::AppendUtf8(out, cp437::ToUnicode(row[x * 2]));
  return out;
}

bool PutText(const std::string& text, std::FILE* out) {
  errno = 0;
  // What the stream holds goes first; the text itself is written here, so
  // that a terminal another program left non-blocking (a full pty under a
  // slow link or a busy multiplexer answers EAGAIN) is waited for, not
  // taken for a failed write.
  if (std::fflush(out) != 0 || std::ferror(out) != 0) return false;
  // Bytes written to the descriptor bypass the stream's buffer; without the flush above they would
  // overtake earlier output.
  const int fd = ::fileno(out);
  // A stream of no file (in memory) is written as a stream.
  if (fd < 0) return std::fputs(text.c_str(), out) >= 0 && std::fflush(out) == 0;
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n > 0) {
      done += std::size_t(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{fd, POLLOUT, 0};
      // Waits without a time limit. A signal during the wait only leads to another attempt at the
      // write.
      if (::poll(&ready, 1, -1) < 0 && errno != EINTR) return false;
      continue;
    }
    return false;
  }
  // A retried write may have left EAGAIN or EINTR behind; success reports a clean errno.
  errno = 0;
  return true;
}

void PrintRows(int rows, std::FILE* out) {
  rows = std::min(rows, kScreenRows);
  std::string text;
  for (int y = 0; y < rows; ++y) {
    text += RowText(y);
    text += '\n';
  }
  // Rows kept on the terminal the program is leaving: if it has gone, nobody
  // is left to tell.
  (void)PutText(text, out);
}

}  // namespace detail

using detail::Crt;

namespace {

bool FullWidth(const WindowCorners& w) {
  return w.left == 0 && w.right == kScreenColumns - 1;
}

void ScrollWindowUp() {
  detail::CrtState& s = Crt();
  const WindowCorners& w = s.window;
  const int width = (w.right - w.left + 1) * 2;
  // Runs from the top down, so each row is read before it is overwritten. In a window of one row
  // nothing is copied and the row is just blanked.
  for (int y = w.top; y < w.bottom; ++y) {
    std::copy_n(s.video.data() + ((y + 1) * kScreenColumns + w.left) * 2, width,
                s.video.data() + (y * kScreenColumns + w.left) * 2);
  }
  for (int x = w.left; x <= w.right; ++x) {
    s.video[(w.bottom * kScreenColumns + x) * 2] = ' ';
    s.video[(w.bottom * kScreenColumns + x) * 2 + 1] = s.attr;
  }
  // The flags describe whole screen rows, so they move only when whole rows do. With the full
  // screen as window, flags 1 to 24 move to 0 to 23 and the last is cleared.
  if (FullWidth(w)) {
    std::copy(s.wrapped.begin() + w.top + 1, s.wrapped.begin() + w.bottom + 1,
              s.wrapped.begin() + w.top);
    s.wrapped[w.bottom] = false;
  }
}

void LineFeed() {
  detail::CrtState& s = Crt();
  if (s.cursorY < s.window.bottom) {
    ++s.cursorY;
  } else {
    ScrollWindowUp();
  }
}

void PutGlyph(std::uint8_t ch) {
  detail::CrtState& s = Crt();
  const int offset = (s.cursorY * kScreenColumns + s.cursorX) * 2;
  s.video[offset] = ch;
  s.video[offset + 1] = s.attr;
  if (s.cursorX < s.window.right) {
    ++s.cursorX;
  } else {
    // Set before LineFeed, since a scroll there must carry the flag up along with its row. The
    // wrap happens as soon as the last column is filled, so a glyph in the window's bottom right
    // corner scrolls at once.
    if (FullWidth(s.window)) s.wrapped[s.cursorY] = true;
    s.cursorX = s.window.left;
    LineFeed();
  }
}

void BlankCells(int y, int fromX, int toX) {
  detail::CrtState& s = Crt();
  // Once its right edge is blanked, a row no longer runs on into the next.
  if (toX == kScreenColumns - 1) s.wrapped[y] = false;
  for (int x = fromX; x <= toX; ++x) {
    s.video[(y * kScreenColumns + x) * 2] = ' ';
    s.video[(y * kScreenColumns + x) * 2 + 1] = s.attr;
  }
}

}  // namespace

std::uint8_t* VideoMemory() {
  return Crt().video.data();
}

void Window(int x1, int y1, int x2, int y2) {
  // As the CRT did: corners that do not make a window on the screen are ignored.
  if (x1 < 1 || y1 < 1 || x2 > kScreenColumns || y2 > kScreenRows || x1 > x2 || y1 > y2) return;
  detail::CrtState& s = Crt();
  s.window = WindowCorners{static_cast<std::uint8_t>(x1 - 1), static_cast<std::uint8_t>(y1 - 1),
                           static_cast<std::uint8_t>(x2 - 1), static_cast<std::uint8_t>(y2 - 1)};
  s.cursorX = x1 - 1;
  s.cursorY = y1 - 1;
}

WindowCorners CurrentWindow() {
  return Crt().window;
}

void GotoXY(int x, int y) {
  detail::CrtState& s = Crt();
  const int ax = s.window.left + x - 1;
  const int ay = s.window.top + y - 1;
  // A target outside the window leaves the cursor where it was.
  if (x < 1 || y < 1 || ax > s.window.right || ay > s.window.bottom) return;
  s.cursorX = ax;
  s.cursorY = ay;
}

int WhereX() {
  return Crt().cursorX - Crt().window.left + 1;
}
int WhereY() {
  return Crt().cursorY - Crt().window.top + 1;
}

std::uint8_t TextAttr() {
  return Crt().attr;
}
void SetTextAttr(std::uint8_t attr) {
  Crt().attr = attr;
}

void TextColor(int n) {
  // 20 becomes 84h: colour 4 with the blink bit.
  if (n > 15) n = (n & 0x0F) | 0x80;
  // Only the background survives from the old attribute, so a colour of 15 or less also ends
  // blinking: 9Eh with colour 7 gives 17h.
  Crt().attr = static_cast<std::uint8_t>((Crt().attr & 0x70) | (n & 0xFF));
}

void TextBackground(int n) {
  // Foreground and blink bit stay: 87h with background 1 gives 97h.
  Crt().attr = static_cast<std::uint8_t>((Crt().attr & 0x8F) | ((n & 7) << 4));
}

void Write(std::string_view text) {
  detail::CrtState& s = Crt();
  for (char c : text) {
    const auto ch = static_cast<std::uint8_t>(c);
    switch (ch) {
      case 7:
        break;
      case 8:
        // Moves back without erasing, and stops at the window's left edge.
        if (s.cursorX > s.window.left) --s.cursorX;
        break;
      case 10:
        // The column is kept, which is why WriteLn sends a carriage return first.
        LineFeed();
        break;
      case 13:
        s.cursorX = s.window.left;
        break;
      default:
        PutGlyph(ch);
    }
  }
}

void WriteLn(std::string_view text) {
  Write(text);
  Write("\r\n");
}

void ClrScr() {
  detail::CrtState& s = Crt();
  for (int y = s.window.top; y <= s.window.bottom; ++y)
    BlankCells(y, s.window.left, s.window.right);
  s.cursorX = s.window.left;
  s.cursorY = s.window.top;
}

void ClrEol() {
  BlankCells(Crt().cursorY, Crt().cursorX, Crt().window.right);
}

void SetCursorType(int start, int end) {
  Crt().cursorStart = start;
  Crt().cursorEnd = end;
}

int ReadKey() {
  detail::Backend().Present();
  return detail::Backend().ReadByte();
}

bool KeyPressed() {
  detail::Backend().Present();
  return detail::Backend().KeyWaiting();
}

void Delay(int ms) {
  detail::Backend().Present();
  detail::Backend().Sleep(ms);
}

void PresentScreen() {
  detail::Backend().Present();
}

void RequireTerminal() {
  // Compared by address, so this also throws when no backend was installed and Backend() fell back
  // to the headless one.
  if (&detail::Backend() == &detail::HeadlessBackend()) throw NeedsTerminal();
  detail::Backend().Present();
}

std::string ScreenAsText() {
  std::vector<std::string> rows;
  rows.reserve(kScreenRows);
  for (int y = 0; y < kScreenRows; ++y) rows.push_back(detail::RowText(y));
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  // A line the screen wrapped at its edge is one line again, mid-word or
  // not: a mail reader or grep sees it whole.
  std::string out;
  for (std::size_t y = 0; y < rows.size(); ++y) {
    out += rows[y];
    // The last row kept has nothing to run on into, so it gets its newline even when flagged.
    if (Crt().wrapped[y] && y + 1 < rows.size()) {
      // Counts characters, not bytes, by skipping UTF-8 continuation bytes.
      const auto columns = static_cast<int>(
          std::count_if(rows[y].begin(), rows[y].end(), [](char c) { return (c & 0xC0) != 0x80; }));
      // RowText trimmed the blanks at the edge; they are put back so that words on either side do
      // not fuse. A row trimmed to 77 characters gets 3 spaces.
      out.append(static_cast<std::size_t>(std::max(0, kScreenColumns - columns)), ' ');
      continue;
    }
    out += '\n';
  }
  return out;
}

bool PrintScreenAsText(std::FILE* out) {
  return detail::PutText(ScreenAsText(), out);
}

bool PrintRowsInColour(int colour, std::FILE* out) {
  std::string text;
  for (int y = 0; y < kScreenRows; ++y) {
    const std::uint8_t* row = Crt().video.data() + y * kScreenColumns * 2;
    for (int x = 0; x < kScreenColumns; ++x) {
      // The low four bits are the foreground. Blank cells are passed over, as their foreground
      // colour shows nothing.
      if (!detail::IsBlank(row[x * 2]) && (row[x * 2 + 1] & 0x0F) == colour) {
        text += detail::RowText(y) + "\n";
        // One matching cell is enough; going on would add the row again.
        break;
      }
    }
  }
  return detail::PutText(text, out);
}

bool PrintFinalScreen(std::FILE* out) {
  return detail::Backend().PrintFinal(out);
}

void StartHeadlessConsole() {
  detail::InstallBackend(&detail::HeadlessBackend());
}

void EndConsole(int keepRows) {
  detail::Backend().End(keepRows);
}

}  // namespace platform
