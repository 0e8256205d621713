// tavomgr passwords: a user's password for every site, or one, as the
// passwords window (F5) shows them.

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>
#include <string>

#include "kit/keys.h"
#include "kit/refusal.h"
#include "manager/commands/command_output.h"
#include "manager/commands/command_values.h"
#include "manager/commands/database_session.h"
#include "manager/commands/user_lookup.h"
#include "manager/commands/verb.h"
#include "manager/site_passwords.h"

namespace manager::commands {
namespace {

// Entries on one line of the table: twelve sites make lines of 5, 5 and 2.
constexpr int kPerRow = 5;

// Run settles a range of sites, first to last, and Table or Json walks it; a single site is a
// range of one.
class PasswordsVerb : public Verb {
 public:
  CLI::App* Define(CLI::App& app) override {
    CLI::App* passwords =
        app.add_subcommand("passwords", "A user's password for every site, as F5 shows them");
    passwords->add_option("name", name_, "the user's name")->required();
    passwords->add_option("--site", site_, "only site N (1..TNUM of TAVOMGR.CFG)");
    passwords->add_option("--format", format_, "table (the default) or json")
        ->check(CLI::IsMember({"table", "json"}));
    return passwords;
  }

  int Run() override {
    const DatabaseSession session(Access::kRead, Settings::kRequired);
    // Read after the session is opened with its settings, since SiteCount is TNUM of TAVOMGR.CFG.
    int first = 1, last = kit::SiteCount;
    if (!site_.empty()) {
      std::string error;
      first = last = Required(SiteValue(site_, error), error);
      // SiteValue reads the number, but the range of this installation is checked here, because
      // both bounds of the loops below come from it.
      if (first < 1 || first > kit::SiteCount) {
        throw kit::Refusal("site " + site_ + " is not one of the sites 1.." +
                           std::to_string(kit::SiteCount) + " (TNUM of TAVOMGR.CFG)");
      }
    }
    const formats::UserRecord user = ReadUserAt(LookUpUser(name_));
    std::string error;
    // Has to succeed before any password is made: Json uses LoadedSiteKeys() as they stand.
    if (!LoadSiteKeysOnce(error)) throw kit::Refusal(error);
    const kit::UserKey key = kit::BaseUserKey(user.DecodedKey());
    CommandOutput out;
    const int action = user.Attribute();
    out.Add(format_ == "json" ? Json(key, action, first, last) : Table(key, action, first, last));
    out.Finish();
    return 0;
  }

 private:
  static std::string Table(kit::UserKey key, int action, int first, int last) {
    std::string text;
    for (int site = first; site <= last; ++site) {
      std::string entry = PasswordEntry(key, site, action);
      // Counted from `first`, not from the site number. For sites 1..7 the lines end after 5 and
      // after 7; for 1..10 the tenth meets both conditions and still gets one line end.
      const bool rowEnd = (site - first + 1) % kPerRow == 0 || site == last;
      // Takes off the padding at the end of the line. For an entry of blanks only,
      // find_last_not_of gives npos, and npos + 1 is 0, so the whole entry goes.
      if (rowEnd) entry.erase(entry.find_last_not_of(' ') + 1);
      text += entry;
      if (rowEnd) text += '\n';
    }
    return text;
  }

  static std::string Json(kit::UserKey key, int action, int first, int last) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (int site = first; site <= last; ++site) {
      const std::string password = kit::SitePassword(LoadedSiteKeys(), key, site, action);
      // An ordered object keeps "site" before "password"; the plain json type would sort them the
      // other way round.
      nlohmann::ordered_json entry;
      entry["site"] = site;
      // null rather than an empty string where the user has no password for the site.
      entry["password"] =
          password.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(password);
      list.push_back(entry);
    }
    return list.dump(2) + "\n";
  }

  std::string name_, site_;
  std::string format_ = "table";
};

}  // namespace

std::unique_ptr<Verb> MakePasswordsVerb() {
  return std::make_unique<PasswordsVerb>();
}

}  // namespace manager::commands
