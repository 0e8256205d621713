#include "platform/console_terminfo.h"

#define NCURSES_WIDECHAR 1

#include <curses.h>
#include <term.h>

namespace platform::detail {

const char* TerminfoString(const char* name) {
  const char* s = tigetstr(name);
  // NOLINTNEXTLINE(performance-no-int-to-ptr): ncurses' mark for "no string", never followed
  if (s == reinterpret_cast<char*>(-1)) return nullptr;
  return s;
}

}  // namespace platform::detail
