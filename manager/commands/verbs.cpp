/*
 * Recognises the verbs and runs one from the command line. RunVerb makes all the verbs, lets each
 * add its subcommand to one CLI11 app, parses, and runs the verb whose subcommand was given. CLI11
 * writes into the verbs' own members, so they must live from Define until Run is over. What a verb
 * throws ends here as a message and an exit code.
 */
#include "manager/commands/verbs.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "kit/refusal.h"
#include "manager/commands/database_session.h"
#include "manager/commands/verb.h"
#include "platform/io_error.h"

namespace manager::commands {
namespace {

// Must agree with AllVerbs and the names given in Define: a word found only here passes IsVerb and
// then fails in the parser.
constexpr const char* kVerbNames[] = {"list",   "show",      "add",    "set",
                                      "delete", "passwords", "letter", "publish"};

std::vector<std::unique_ptr<Verb>> AllVerbs() {
  std::vector<std::unique_ptr<Verb>> verbs;
  verbs.push_back(MakeListVerb());
  verbs.push_back(MakeShowVerb());
  verbs.push_back(MakeAddVerb());
  verbs.push_back(MakeSetVerb());
  verbs.push_back(MakeDeleteVerb());
  verbs.push_back(MakePasswordsVerb());
  verbs.push_back(MakeLetterVerb());
  verbs.push_back(MakePublishVerb());
  return verbs;
}

}  // namespace

bool IsVerb(std::string_view word) {
  for (const char* name : kVerbNames) {
    if (word == name) return true;
  }
  return false;
}

int RunVerb(int argc, char** argv) {
  // The caller must have made sure that there is an argv[1].
  const std::string verb = argv[1];
  CLI::App app("The user database manager's verbs for scripts", "tavomgr");
  app.require_subcommand(1, 1);
  std::vector<std::unique_ptr<Verb>> verbs = AllVerbs();
  std::vector<std::pair<CLI::App*, Verb*>> defined;
  defined.reserve(verbs.size());
  for (const std::unique_ptr<Verb>& each : verbs)
    defined.emplace_back(each->Define(app), each.get());
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    // Both help exceptions derive from CLI::ParseError and so are caught ahead of it; otherwise
    // --help would end as a refusal.
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    return kit::SayRefusal("tavomgr " + verb, kit::Refusal(std::string(e.what()) + " (tavomgr " +
                                                               verb + " --help shows the options)",
                                                           kit::kExitUsage));
  }
  try {
    // After parsing, so help and usage errors never get this far.
    StartCommand();
    for (const auto& [subcommand, run] : defined) {
      if (subcommand->parsed()) return run->Run();
    }
    return kit::kExitUsage;
  } catch (const kit::Refusal& refusal) {
    return kit::SayRefusal("tavomgr " + verb, refusal);
  } catch (const platform::IoError& e) {
    (void)std::fprintf(stderr, "%s\n", e.Report().c_str());
    return e.Code();
  } catch (const std::exception& e) {
    return kit::SayRefusal("tavomgr " + verb, kit::Refusal(e.what()));
  }
}

}  // namespace manager::commands
