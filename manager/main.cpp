// tavomgr: the network administrator's user database manager.

#include "manager/commands/verbs.h"
#include "manager/manager_help.h"
#include "manager/manager_run.h"
#include "platform/interactive_main.h"

int main(int argc, char** argv) {
  // A verb is for scripts: it never needs a terminal.
  if (argc > 1 && manager::commands::IsVerb(argv[1])) return manager::commands::RunVerb(argc, argv);
  manager::ManagerCall call;
  if (auto answered = manager::ReadCommandLine(argc, argv, call)) return *answered;
  return platform::RunInteractiveMain(
      "TAVOMGR", "TAVOMGR needs a terminal; use TAVOMGR /C to compile without one", argc, argv,
      [&] { return manager::RunManager(call); });
}
