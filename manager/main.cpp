// tavomgr: the network administrator's user database manager.

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "manager/manager_run.h"
#include "platform/console.h"
#include "platform/io_error.h"
#include "platform/paths.h"

int main(int argc, char** argv) {
  platform::SetProgramPath(argc > 0 ? argv[0] : "");
  platform::StartConsole();
  try {
    const manager::RunResult result =
        manager::RunManager(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    platform::EndConsole(result.keepRows);
    return result.exitCode;
  } catch (const platform::NeedsTerminal& e) {
    platform::EndConsole();
    // A terminal whose type cannot be used says which and how to mend it.
    if (std::string(e.what()) != platform::NeedsTerminal().what()) {
      std::fprintf(stderr, "TAVOMGR: %s\n", e.what());
    } else {
      std::fprintf(stderr, "TAVOMGR needs a terminal; use TAVOMGR /C to compile without one\n");
    }
    return 1;
  } catch (const platform::IoError& e) {
    platform::EndConsole();
    std::fprintf(stderr, "%s\n", e.Report().c_str());
    return e.Code();
  } catch (const std::exception& e) {
    // Anything else (memory exhausted, ...) still gives the shell its
    // terminal back and one line, not an abort.
    platform::EndConsole();
    std::fprintf(stderr, "TAVOMGR: %s\n", e.what());
    return 1;
  }
}
