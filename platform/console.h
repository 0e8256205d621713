#pragma once
// The text console the DOS programs drew on: 2000 cells of video memory, the
// CRT window with its cursor and current attribute, console writes with wrap
// and scroll inside the window, the cursor shape and the keyboard as DOS key
// codes. A backend shows video memory whenever the program waits (a key read,
// a delay, the end), so everything composed between two waits appears at once.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
inline constexpr int kScreenBytes = kScreenColumns * kScreenRows * 2;

// Extended key codes (read as 0 followed by the code).
namespace key {
inline constexpr int kF1 = 59, kF2 = 60, kF3 = 61, kF4 = 62, kF5 = 63, kF6 = 64, kF7 = 65, kF8 = 66,
                     kF9 = 67, kF10 = 68;
inline constexpr int kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77, kEnd = 79,
                     kDown = 80, kPgDn = 81, kIns = 82, kDel = 83;
inline constexpr int kBackspace = 8, kTab = 9, kEnter = 13, kEsc = 27;
}  // namespace key

// Video memory: 4000 bytes, (character, attribute) per cell, row after row.
std::uint8_t* VideoMemory();

// The window as the CRT stored it: 0-based corners.
struct WindowCorners {
  std::uint8_t left = 0, top = 0, right = 79, bottom = 24;
};

// 1-based absolute corners; the cursor goes to the window's top left.
void Window(int x1, int y1, int x2, int y2);
WindowCorners CurrentWindow();
void GotoXY(int x, int y);  // window-relative, 1-based
int WhereX();
int WhereY();

std::uint8_t TextAttr();
void SetTextAttr(std::uint8_t attr);
// (attr AND 70h) OR n; n above 15 becomes (n AND 0Fh) OR 80h (blinking).
void TextColor(int n);
// (attr AND 8Fh) OR ((n AND 7) * 16).
void TextBackground(int n);

// Bytes at the cursor in the current attribute; CR, LF, BS and BEL act as on
// the DOS console, every other byte is a glyph. Wraps and scrolls in the window.
void Write(std::string_view text);
void WriteLn(std::string_view text = {});
void ClrScr();  // the window, in the current attribute; cursor to its top left
void ClrEol();

// Scan lines start..end; a start with bit 5 set (20h) hides the cursor.
void SetCursorType(int start, int end);

// One byte per call: a character, or 0 and then the extended code.
int ReadKey();
bool KeyPressed();
void Delay(int ms);

// Shows video memory now (the backends call it before waits themselves).
void PresentScreen();

// The whole screen as text: UTF-8, trailing blanks and empty rows at the end
// trimmed, one line per row.
std::string ScreenAsText();

// Raised by the headless console when a program waits for a key that cannot
// come; main reports it in one line and exits 1.
class NeedsTerminal : public std::runtime_error {
 public:
  NeedsTerminal() : std::runtime_error("this program needs a terminal") {}
  explicit NeedsTerminal(const std::string& why) : std::runtime_error(why) {}
};

// For a program that would change files before its first key read: throws
// NeedsTerminal when no key can ever come, and starts the terminal (which
// refuses an unusable terminal type) so that nothing has been changed when
// it says so.
void RequireTerminal();

// Chooses the backend at start: the terminal when standard input and output
// are terminals, otherwise headless. The terminal itself is only started when
// the first screen is shown.
void StartConsole();
void StartHeadlessConsole();
// For a batch program, which never reads a key: the terminal when standard
// output is one (drawn live, as the bars move), otherwise headless.
void StartBatchConsole();
// Leaves full-screen mode and restores the terminal; safe to call twice. With
// keepRows > 0 the first rows of the last picture are printed so they stay
// visible in the terminal after the program has left.
void EndConsole(int keepRows = 0);

// Batch programs print their final screen as text to standard output. All
// three are false, with errno saying why (0 when unknown), when not all of it
// was written.
bool PrintScreenAsText(std::FILE* out = stdout);
// Only the rows that hold a character in the foreground colour `colour`, as
// text.
bool PrintRowsInColour(int colour, std::FILE* out = stdout);
// ... after EndConsole: on a terminal in its colours, so that it stays as it
// was drawn with the shell's prompt below it; otherwise as plain text.
bool PrintFinalScreen(std::FILE* out = stdout);

// Scripted console for tests: installs itself on construction and puts the
// previous backend back on destruction. Reading past the queued keys fails
// the test (it throws ScriptedKeysExhausted) instead of hanging.
class ScriptedKeysExhausted : public std::runtime_error {
 public:
  ScriptedKeysExhausted() : std::runtime_error("scripted console: no keys left") {}
};

class ScriptedConsole {
 public:
  ScriptedConsole();
  ~ScriptedConsole();
  ScriptedConsole(const ScriptedConsole&) = delete;
  ScriptedConsole& operator=(const ScriptedConsole&) = delete;

  // Queues bytes as typed characters.
  void Type(std::string_view text);
  // Queues one ordinary key (Enter, Esc, Tab, Backspace, a letter).
  void Key(int ch);
  // Queues an extended key: 0 then the code.
  void Extended(int code);
  std::size_t KeysLeft() const;

  // Row y (1..25) as CP437 bytes, or as UTF-8; trailing blanks kept.
  std::string Row(int y) const;
  std::string RowUtf8(int y) const;
  std::uint8_t Char(int x, int y) const;
  std::uint8_t Attr(int x, int y) const;
  // The 25 rows as UTF-8 lines with trailing blanks trimmed.
  std::string Screen() const;

  // Delays requested so far, in milliseconds, in order; never slept.
  const std::vector<int>& Delays() const;
  // Called at every delay, before it is recorded: lets a test look at the
  // screen between the steps of an animation.
  void OnDelay(std::function<void(int ms)> observer);
  // Called when the program waits for a key and none is queued, before the
  // failure: lets a test look at a screen while it waits, and queue more
  // keys to go on.
  void OnKeysExhausted(std::function<void()> observer);
  int CursorStart() const;
  int CursorEnd() const;
  int Presents() const;  // how often the screen was shown

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
