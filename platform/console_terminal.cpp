// Placeholder until the ncurses backend lands: the terminal acts headless.
#include <unistd.h>

#include "platform/console_backend.h"

namespace platform {
namespace detail {
ConsoleBackend& TerminalBackend() {
  return HeadlessBackend();
}
}  // namespace detail

void StartConsole() {
  detail::InstallBackend(isatty(0) && isatty(1) ? &detail::TerminalBackend()
                                                : &detail::HeadlessBackend());
}
}  // namespace platform
