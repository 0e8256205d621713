// tavomgr delete: removes users in one replacement, as the group delete does.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <string>
#include <vector>

#include "manager/commands/database_session.h"
#include "manager/commands/user_lookup.h"
#include "manager/commands/verb.h"
#include "manager/commands/write_refusals.h"
#include "manager/marked_set.h"
#include "manager/user_database.h"

namespace manager::commands {
namespace {

class DeleteVerb : public Verb {
 public:
  CLI::App* Define(CLI::App& app) override {
    CLI::App* remove = app.add_subcommand("delete", "Removes users, all in one replacement");
    remove->add_option("names", names_, "the users' names")->required();
    return remove;
  }

  int Run() override {
    const DatabaseSession session(Access::kWrite, Settings::kIfPresent);
    // Every name is found before anything is written: one that is not there
    // refuses the whole delete.
    std::vector<std::int32_t> numbers;
    for (const std::string& name : names_) {
      numbers.push_back(static_cast<std::int32_t>(LookUpUser(name)));
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    MarkedSet marked;
    marked.AddAscending(numbers);
    RefuseUnless(RemoveMarkedUsers(marked), "");
    return 0;
  }

 private:
  std::vector<std::string> names_;
};

}  // namespace

std::unique_ptr<Verb> MakeDeleteVerb() {
  return std::make_unique<DeleteVerb>();
}

}  // namespace manager::commands
