// tavomgr add: a new user, as F10 of the add-user screen inserts him, with
// his passwords letter; or, with --from-csv, many users in one replacement.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "kit/refusal.h"
#include "manager/commands/command_values.h"
#include "manager/commands/csv_import.h"
#include "manager/commands/database_session.h"
#include "manager/commands/new_users.h"
#include "manager/commands/verb.h"
#include "manager/commands/write_refusals.h"
#include "manager/user_database.h"
#include "manager/user_rules.h"

namespace manager::commands {
namespace {

// The options land as text in the members, and Run turns them into values. An empty text means the
// option was not given. One user goes Request, MakeNewUser, PlaceNewUser, WriteLetter; with
// --from-csv the whole run is ImportCsv's instead.
class AddVerb : public Verb {
 public:
  CLI::App* Define(CLI::App& app) override {
    CLI::App* add = app.add_subcommand("add", "A new user, or many from a CSV file");
    CLI::Option* name = add->add_option("name", name_, "the new user's name (capitalised)");
    nameOption_ = name;
    CLI::Option* level = add->add_option("--level", level_, "a level of TAVOMGR.CFG");
    CLI::Option* security = add->add_option("--security", security_, "0..65535 (default 0)");
    CLI::Option* subDate =
        add->add_option("--subdate", subDate_, "YYYY-MM-DD, display order or none (default today)");
    CLI::Option* action = add->add_option("--action", action_, "0..5 or its name (default 1)");
    CLI::Option* sysop = add->add_option("--sysop", sysop_, "makes him the operator of site SITE");
    CLI::Option* noLetter = add->add_flag("--no-letter", noLetter_, "writes no passwords letter");
    CLI::Option* print = add->add_flag("--print", print_, "sends the letter to the printer (lp)");
    CLI::Option* csv =
        add->add_option("--from-csv", csvFile_, "adds every row of FILE, all or nothing");
    CLI::Option* noLetters =
        add->add_flag("--no-letters", noLetters_, "with --from-csv: writes no letters");
    CLI::Option* encoding = add->add_option(
        "--encoding", encoding_, "with --from-csv: the file is cp437, latin1 or cp1252, not UTF-8");
    add->add_flag("--transliterate", transliterate_,
                  "letters code page 437 lacks in their nearest form (Ø as O), each such name "
                  "told on standard error");
    encoding->needs(csv);
    // `excludes` hands back the option it is called on, so both exclusions are `level`'s.
    level->excludes(security)->excludes(subDate);
    // What describes a single user cannot stand beside --from-csv. --transliterate is left out of
    // the loop because both ways of adding use it.
    for (CLI::Option* single : {name, level, security, subDate, action, sysop, noLetter, print}) {
      csv->excludes(single);
    }
    noLetters->needs(csv);
    return add;
  }

  int Run() override {
    if (!csvFile_.empty()) return ImportCsv(Import());
    // The name cannot be `required()` in Define, as a CSV run has none. `count()` tells a name
    // left out from one given as an empty text, which goes on to the name check in Request.
    if (nameOption_->count() == 0)
      throw kit::Refusal("a name or --from-csv FILE is needed", kit::kExitUsage);
    // The values are checked before the session begins, so a mistyped option is refused before the
    // database is opened for writing. This call also sets transliterated_, which is read further
    // down.
    const NewUserRequest request = Request();
    const DatabaseSession session(Access::kWrite, Settings::kRequired);
    std::string error;
    std::optional<formats::UserRecord> user = MakeNewUser(request, error);
    if (!user) throw kit::Refusal(error);
    // Asked before the user is placed: a refusal here leaves the database without him, where a
    // later one would leave him in it with no letter.
    if (!noLetter_) RequireLetterReady();
    RefuseUnless(PlaceNewUser(*user), request.name);
    // Told only once he is in the database. request.name is code page 437 and needs converting for
    // the terminal; name_ is still as it was typed.
    if (transliterated_) {
      (void)std::fprintf(stderr, "tavomgr add: %s added as %s\n", TrimmedName(name_).c_str(),
                         Utf8FromCp437(request.name).c_str());
    }
    if (!noLetter_) WriteLetter(*user, print_, "add");
    return 0;
  }

 private:
  CsvImport Import() const {
    CsvImport import{csvFile_, !noLetters_, CsvEncoding::kUtf8, transliterate_};
    // With no --encoding the file is read as UTF-8; an unknown name is a usage error.
    if (!encoding_.empty()) {
      const std::optional<CsvEncoding> named = CsvEncodingNamed(encoding_);
      if (!named) {
        throw kit::ValueRefusal("encoding", encoding_, "cp437, latin1 or cp1252", kit::kExitUsage);
      }
      import.encoding = *named;
    }
    return import;
  }

  NewUserRequest Request() {
    std::string error;
    NewUserRequest request;
    request.name = transliterate_
                       ? Required(TransliteratedUserName(name_, error, transliterated_), error)
                       : Required(NewUserName(name_, error), error);
    // An option left out leaves its field of the request untouched. "--security 0" is the text
    // "0", not an empty one, so it is set as a given value.
    if (!level_.empty()) request.level = Required(LevelValue(level_, error), error);
    if (!subDate_.empty()) request.subDate = Required(DateValue(subDate_, error), error);
    if (!security_.empty()) request.security = Required(SecurityValue(security_, error), error);
    if (!action_.empty()) request.action = Required(ActionValue(action_, error), error);
    if (!sysop_.empty()) request.sysopSite = Required(SiteValue(sysop_, error), error);
    return request;
  }

  std::string name_, level_, security_, subDate_, action_, sysop_, csvFile_, encoding_;
  bool noLetter_ = false, print_ = false, noLetters_ = false, transliterate_ = false;
  bool transliterated_ = false;
  // Owned by the CLI::App given to Define, so Run must come after Define and while that app still
  // lives.
  CLI::Option* nameOption_ = nullptr;
};

}  // namespace

std::unique_ptr<Verb> MakeAddVerb() {
  return std::make_unique<AddVerb>();
}

}  // namespace manager::commands
