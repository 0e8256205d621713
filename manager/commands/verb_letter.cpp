// tavomgr letter: a user's passwords letter written again, as F4 of his
// screen writes it.

#include <CLI/CLI.hpp>
#include <string>

#include "manager/commands/command_failure.h"
#include "manager/commands/database_session.h"
#include "manager/commands/new_users.h"
#include "manager/commands/user_lookup.h"
#include "manager/commands/verb.h"
#include "manager/user_rules.h"

namespace manager::commands {
namespace {

// Writes the passwords letter of a user who is already in the database. The name is looked up, his
// record is read and opened as an edit, and WriteLetter does the rest; nothing is put back into
// USERS.TDB, so the shared lock is enough. TAVOMGR.CFG must be there.
class LetterVerb : public Verb {
 public:
  CLI::App* Define(CLI::App& app) override {
    CLI::App* letter =
        app.add_subcommand("letter", "Writes a user's passwords letter again, as F4 does");
    letter->add_option("name", name_, "the user's name")->required();
    letter->add_flag("--print", print_, "sends the letter to the printer (lp)");
    return letter;
  }

  int Run() override {
    const DatabaseSession session(Access::kRead, Settings::kRequired);
    const UserEdit edit = OpenUserEdit(ReadUserAt(LookUpUser(name_)));
    // WriteLetter would return without a word for such a user; the test here turns that into a
    // refusal the caller can see.
    if (edit.user.Attribute() >= formats::kDeleteUser) {
      throw CommandFailure(name_ + " is to be deleted (update action 5): no letter");
    }
    WriteLetter(edit.user, print_);
    return 0;
  }

 private:
  std::string name_;
  bool print_ = false;
};

}  // namespace

std::unique_ptr<Verb> MakeLetterVerb() {
  return std::make_unique<LetterVerb>();
}

}  // namespace manager::commands
