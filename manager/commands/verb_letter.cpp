// tavomgr letter: a user's passwords letter written again, as F4 of his
// screen writes it.

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <vector>

#include "kit/keys.h"
#include "kit/refusal.h"
#include "kit/text_dates.h"
#include "manager/commands/command_output.h"
#include "manager/commands/command_values.h"
#include "manager/commands/database_session.h"
#include "manager/commands/new_users.h"
#include "manager/commands/user_lookup.h"
#include "manager/commands/verb.h"
#include "manager/manager_state.h"
#include "manager/passwords_report.h"
#include "manager/user_rules.h"

namespace manager::commands {
namespace {

// The user's record is read and never written back, so a read session is enough. The letter then
// goes one of two ways: WriteLetter for the usual file or printer, or WriteUtf8Letter for mail.
class LetterVerb : public Verb {
 public:
  CLI::App* Define(CLI::App& app) override {
    CLI::App* letter =
        app.add_subcommand("letter", "Writes a user's passwords letter again, as F4 does");
    letter->add_option("name", name_, "the user's name")->required();
    CLI::Option* print =
        letter->add_flag("--print", print_, "sends the letter to the printer (lp)");
    CLI::Option* utf8 = letter->add_flag(
        "--utf8", utf8_,
        "the letter in UTF-8 with LF line ends, for mail, on standard output or into -o FILE; "
        "no letter file is written");
    letter
        ->add_option("-o,--output", output_,
                     "with --utf8: the file to write (- for standard output)")
        ->needs(utf8);
    // Only WriteLetter is given print_, and the UTF-8 way does not call it, so the two flags
    // together are refused.
    utf8->excludes(print);
    return letter;
  }

  int Run() override {
    const DatabaseSession session(Access::kRead, Settings::kRequired);
    const UserEdit edit = OpenUserEdit(ReadUserAt(LookUpUser(name_)));
    // At or above, not just equal: a record whose action lies beyond kDeleteUser gets no letter
    // either.
    if (edit.user.Attribute() >= formats::kDeleteUser) {
      throw kit::Refusal(name_ + " is to be deleted (update action 5): no letter");
    }
    if (utf8_) {
      WriteUtf8Letter(edit.user);
    } else {
      WriteLetter(edit.user, print_, "letter");
    }
    return 0;
  }

 private:
  // The letter file's very lines, each as UTF-8 and ended by LF.
  void WriteUtf8Letter(const formats::UserRecord& user) const {
    LetterResult result;
    const std::optional<std::vector<std::string>> lines = PasswordsLetterLines(
        kit::StripSiteTag(user.Name()), kit::DateToText(user.SubDate()),
        kit::BaseUserKey(user.StoredKey()), user.Attribute(), kit::EuropeanDates, result);
    // Looked at before the general failure because it has a message of its own; other failures are
    // told by result.error.
    if (result.kind == LetterResult::kNoTemplate) {
      throw kit::Refusal("Can't find the file REPORT.TXT");
    }
    if (!lines) throw kit::Refusal(result.error);
    std::string text;
    // The lines are code page 437 and carry no line end. The whole text is put together before the
    // first byte goes out.
    for (const std::string& line : *lines) text += Utf8FromCp437(line) + "\n";
    // No -o and "-o -" mean the same, so a file really named "-" has to be given as "./-".
    if (output_.empty() || output_ == "-") {
      CommandOutput out;
      out.Add(text);
      out.Finish();
      return;
    }
    // The letter holds passwords, hence a private file.
    WritePrivateFile(output_, text);
  }

  std::string name_, output_;
  bool print_ = false, utf8_ = false;
};

}  // namespace

std::unique_ptr<Verb> MakeLetterVerb() {
  return std::make_unique<LetterVerb>();
}

}  // namespace manager::commands
