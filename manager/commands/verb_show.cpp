// tavomgr show: one user, by his name.

#include <CLI/CLI.hpp>
#include <string>

#include "manager/commands/command_output.h"
#include "manager/commands/database_session.h"
#include "manager/commands/user_lookup.h"
#include "manager/commands/user_rows.h"
#include "manager/commands/verb.h"

namespace manager::commands {
namespace {

// Looks up one user and prints him in either format. It only reads, and unlike the passwords and
// set verbs it does not insist on the settings.
class ShowVerb : public Verb {
 public:
  CLI::App* Define(CLI::App& app) override {
    CLI::App* show = app.add_subcommand("show", "One user, by his exact name (any letter case)");
    show->add_option("name", name_, "the user's name (a site operator's with or without tag)")
        ->required();
    show->add_option("--format", format_, "table (the default) or json")
        ->check(CLI::IsMember({"table", "json"}));
    return show;
  }

  int Run() override {
    const DatabaseSession session(Access::kRead, Settings::kIfPresent);
    // The name gives a record number, the number a record, and the record a row. Both formats are
    // made from that one row, so they cannot disagree about the user's data.
    const UserRow row = RowOf(ReadUserAt(LookUpUser(name_)));
    CommandOutput out;
    // The option check lets only "table" and "json" through, so whatever is not json is the table.
    out.Add(format_ == "json" ? JsonOf(row).dump(2) + "\n" : ShownUser(row));
    out.Finish();
    return 0;
  }

 private:
  std::string name_;
  std::string format_ = "table";
};

}  // namespace

std::unique_ptr<Verb> MakeShowVerb() {
  return std::make_unique<ShowVerb>();
}

}  // namespace manager::commands
