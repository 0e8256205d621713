// tavomgr: the network administrator's user database manager.

#include <string>
#include <vector>

#include "manager/commands/verbs.h"
#include "manager/manager_help.h"
#include "manager/manager_run.h"
#include "platform/interactive_main.h"

int main(int argc, char** argv) {
  // A verb is for scripts: it never needs a terminal.
  if (argc > 1 && manager::commands::IsVerb(argv[1])) return manager::commands::RunVerb(argc, argv);
  if (auto answered = manager::AnswerHelpOrVersion(argc, argv)) return *answered;
  if (auto refused = manager::RefuseUnknownVerb(argc, argv)) return *refused;
  return platform::RunInteractiveMain(
      "TAVOMGR", "TAVOMGR needs a terminal; use TAVOMGR /C to compile without one", argc, argv,
      [&] {
        return manager::RunManager(
            std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
      });
}
