#pragma once
// What the console core needs from a backend. The core keeps video memory,
// the window, the cursor and the attribute; a backend only shows them, reads
// keys and waits.

#include <array>
#include <cstdint>
#include <string>

#include "platform/console.h"

namespace platform::detail {

struct CrtState {
  std::array<std::uint8_t, kScreenBytes> video{};
  WindowCorners window;
  int cursorX = 0, cursorY = 0;  // absolute, 0-based
  std::uint8_t attr = 7;
  int cursorStart = 6, cursorEnd = 7;
  // Row y's text runs on into row y + 1: a write went past the right edge of
  // a window as wide as the screen. The screen as text keeps it one line.
  std::array<bool, kScreenRows> wrapped{};
};

CrtState& Crt();
// A blank screen in light grey on black, the whole screen as window.
void ResetCrt();

class ConsoleBackend {
 public:
  virtual ~ConsoleBackend() = default;
  virtual void Present() = 0;
  // The next byte of the key stream: a character, or 0 then the extended code.
  virtual int ReadByte() = 0;
  virtual bool KeyWaiting() = 0;
  virtual void Sleep(int ms) = 0;
  virtual void End(int keepRows) = 0;
  // The final screen of a batch program, after End; false when not all of it
  // was written.
  virtual bool PrintFinal(std::FILE* out) { return PrintScreenAsText(out); }
};

// Returns the backend that was installed before.
ConsoleBackend* InstallBackend(ConsoleBackend* backend);
ConsoleBackend& Backend();

ConsoleBackend& HeadlessBackend();
ConsoleBackend& TerminalBackend();
// The same terminal for a program that draws but never reads keys.
ConsoleBackend& BatchTerminalBackend();

// Row y (0-based) of video memory as UTF-8 without trailing blanks.
std::string RowText(int y);
void PrintRows(int rows, std::FILE* out);
// Writes and flushes `text`; false, with errno saying why (0 when only the
// stream's error flag tells), when not all of it reached `out`.
bool PutText(const std::string& text, std::FILE* out);

}  // namespace platform::detail
