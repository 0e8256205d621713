// tavomgr: the network administrator's user database manager.

#include <cstdio>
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
  } catch (const platform::NeedsTerminal&) {
    platform::EndConsole();
    std::fprintf(stderr, "TAVOMGR needs a terminal; use TAVOMGR /C to compile without one\n");
    return 1;
  } catch (const platform::IoError& e) {
    platform::EndConsole();
    std::fprintf(stderr, "%s\n", e.Report().c_str());
    return e.Code();
  }
}
