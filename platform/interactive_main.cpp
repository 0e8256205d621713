#include "platform/interactive_main.h"

#include <cstdio>
#include <exception>
#include <string>

#include "platform/console.h"
#include "platform/io_error.h"
#include "platform/paths.h"

namespace platform {

int RunInteractiveMain(std::string_view name, std::string_view needsTerminalLine, int argc,
                       char** argv, const std::function<InteractiveResult()>& run) {
  const std::string program(name);
  SetProgramPath(argc > 0 && argv[0] != nullptr ? argv[0] : "");
  StartConsole();
  try {
    const InteractiveResult result = run();
    EndConsole(result.keepRows);
    return result.exitCode;
  } catch (const NeedsTerminal& e) {
    EndConsole();
    // A terminal whose type cannot be used says which and how to mend it.
    if (std::string(e.what()) != NeedsTerminal().what()) {
      (void)std::fprintf(stderr, "%s: %s\n", program.c_str(), e.what());
    } else {
      (void)std::fprintf(stderr, "%s\n", std::string(needsTerminalLine).c_str());
    }
    return 1;
  } catch (const IoError& e) {
    EndConsole();
    (void)std::fprintf(stderr, "%s\n", e.Report().c_str());
    return e.Code();
  } catch (const std::exception& e) {
    // Anything else (memory exhausted, ...) still gives the shell its
    // terminal back and one line, not an abort.
    EndConsole();
    (void)std::fprintf(stderr, "%s: %s\n", program.c_str(), e.what());
    return 1;
  }
}

}  // namespace platform
