#include "platform/console_colour_text.h"

#define NCURSES_WIDECHAR 1

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/console.h"
#include "platform/console_cp437.h"
#include "platform/console_terminfo.h"

namespace platform::detail {

namespace {

std::string Capability(const char* name) {
  const char* s = TerminfoString(name);
  if (s == nullptr) return {};
  // Padding ("$<5>") is for terminals that needed time; text needs none.
  std::string out;
  for (; *s != '\0'; ++s) {
    if (s[0] == '$' && s[1] == '<') {
      while (*s != '\0' && *s != '>') ++s;
      if (*s == '\0') break;
      continue;
    }
    out += *s;
  }
  return out;
}

std::string WithNumber(const char* name, int n) {
  const std::string format = Capability(name);
  if (format.empty()) return {};
  const char* s = tiparm(format.c_str(), n);
  return s != nullptr ? std::string(s) : std::string();
}

bool Invisible(std::uint8_t ch, std::uint8_t attr) {
  return (ch == 0 || ch == ' ' || ch == 0xFF) && (attr & 0x70) == 0;
}

// The sequence that sets a cell's look from the terminal's plain colours.
class Looks {
 public:
  explicit Looks(ColourDepth depth)
      : depth_(depth),
        plain_(Capability("sgr0")),
        bold_(Capability("bold")),
        blink_(Capability("blink")),
        reverse_(Capability("rev")) {}

  std::string Of(std::uint8_t attr) const {
    const ColourLook look = LookOf(attr, depth_);
    const int fg = attr & 0x0F, bg = (attr >> 4) & 7;
    std::string s;
    if (look.flags & kLookBold) s += bold_;
    if (look.flags & kLookBlink) s += blink_;
    if (look.flags & kLookReverse) s += reverse_;
    if (depth_ != ColourDepth::kMono) {
      if (fg != 7 || bg != 0) s += WithNumber("setaf", look.foreground);
      if (bg != 0) s += WithNumber("setab", look.background);
    }
    return s;
  }
  const std::string& Plain() const { return plain_; }

 private:
  ColourDepth depth_;
  std::string plain_, bold_, blink_, reverse_;
};

}  // namespace

bool LoadTerminalDescription() {
  const char* term = std::getenv("TERM");
  int error = 0;
  // As the full screen does: a plain "xterm" has the 16 colours of the
  // aixterm extension although its description claims 8.
  if (term != nullptr && std::strcmp(term, "xterm") == 0) {
    for (const char* richer : {"xterm-16color", "xterm-256color"}) {
      if (setupterm(richer, STDOUT_FILENO, &error) == OK) return true;
    }
  }
  return setupterm(nullptr, STDOUT_FILENO, &error) == OK;
}

ColourDepth DescribedColourDepth() {
  const int colours = tigetnum("colors");
  if (Capability("setaf").empty()) return ColourDepth::kMono;
  if (colours >= 16) return ColourDepth::kSixteen;
  if (colours >= 8) return ColourDepth::kEight;
  return ColourDepth::kMono;
}

bool DescribedAlternateScreen() {
  return !Capability("smcup").empty();
}

std::string DescribedClearScreen() {
  return Capability("clear");
}

std::string ScreenInColour(const std::uint8_t* video, ColourDepth depth, bool unicode) {
  const Looks looks(depth);
  std::string rows[kScreenRows];
  int used = 0;
  for (int y = 0; y < kScreenRows; ++y) {
    const std::uint8_t* row = video + y * kScreenColumns * 2;
    int end = kScreenColumns;
    while (end > 0 && Invisible(row[(end - 1) * 2], row[(end - 1) * 2 + 1])) --end;
    std::string& out = rows[y];
    std::string current;  // the look set so far in this row; empty is plain
    for (int x = 0; x < end; ++x) {
      const std::string look = looks.Of(row[x * 2 + 1]);
      if (look != current) {
        out += looks.Plain() + look;
        current = look;
      }
      if (unicode) {
        cp437::AppendUtf8(out, cp437::ToUnicode(row[x * 2]));
      } else {
        out += cp437::AsciiStandIn(row[x * 2]);
      }
    }
    // Plain before the line ends, so the colour does not run on into the
    // next line or into the shell's prompt.
    if (!current.empty()) out += looks.Plain();
    if (end > 0) used = y + 1;
  }
  std::string text;
  for (int y = 0; y < used; ++y) text += rows[y] + "\n";
  return text;
}

}  // namespace platform::detail
