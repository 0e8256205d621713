// tavomgr set: changes one user as F10 of the user information screen does.

#include <CLI/CLI.hpp>
#include <optional>
#include <string>

#include "kit/refusal.h"
#include "kit/text_dates.h"
#include "manager/commands/command_values.h"
#include "manager/commands/database_session.h"
#include "manager/commands/user_lookup.h"
#include "manager/commands/verb.h"
#include "manager/commands/write_refusals.h"
#include "manager/manager_state.h"
#include "manager/user_database.h"
#include "manager/user_rules.h"

namespace manager::commands {
namespace {

// The changes are made on a copy of the record in memory, and the file is written only at the end
// of Run. A refusal from TakeValues, LookUpUser or Apply therefore leaves the user as he was.
class SetVerb : public Verb {
 public:
  CLI::App* Define(CLI::App& app) override {
    CLI::App* set = app.add_subcommand("set", "Changes one user, as his screen's F10 does");
    set->add_option("name", name_, "the user's name (a site operator's with or without tag)")
        ->required();
    CLI::Option* subDate =
        set->add_option("--subdate", subDate_, "YYYY-MM-DD, display order or none");
    CLI::Option* security = set->add_option("--security", security_, "0..65535");
    // A level sets both the security and the subscription date, so neither may be given beside it.
    set->add_option("--level", level_,
                    "a level of TAVOMGR.CFG: its security, and its days from today")
        ->excludes(subDate)
        ->excludes(security);
    set->add_option("--action", action_, "0..5 or its name");
    // Because --sysop and --no-sysop shut each other out, at most one of the two operator branches
    // in Apply runs.
    CLI::Option* sysop = set->add_option("--sysop", sysop_, "makes him the operator of site SITE");
    set->add_flag("--no-sysop", noSysop_, "makes a site operator an ordinary user")
        ->excludes(sysop);
    return set;
  }

  int Run() override {
    TakeValues();
    const DatabaseSession session(Access::kWrite, Settings::kRequired);
    const std::int64_t number = LookUpUser(name_);
    UserEdit edit = OpenUserEdit(ReadUserAt(number));
    Apply(edit);
    // The operator's state is handed over beside the record, so Apply must keep edit.sysop and
    // edit.site in step with the mark in the key.
    formats::UserRecord toSave = RecordToSave(edit.user, edit.sysop, edit.site);
    // The record read last, the file standing just behind it, as the screen has it.
    (void)ReadUserAt(number);
    RefuseUnless(WriteUserRecord(toSave).outcome, toSave.Name());
    return 0;
  }

 private:
  // The results are optionals because zero is a real value: "--subdate none" gives date 0, which
  // must be stored and not taken for an option left out.
  void TakeValues() {
    std::string error;
    if (!subDate_.empty()) newSubDate = Required(DateValue(subDate_, error), error);
    if (!security_.empty()) newSecurity = Required(SecurityValue(security_, error), error);
    if (!level_.empty()) newLevel = Required(LevelValue(level_, error), error);
    if (!action_.empty()) newAction = Required(ActionValue(action_, error), error);
    if (!sysop_.empty()) newSite = Required(SiteValue(sysop_, error), error);
    // Asks whether an option was given, not whether it differs from the record; setting the value
    // he already has is no usage error.
    if (!newSubDate && !newSecurity && !newLevel && !newAction && !newSite && !noSysop_) {
      throw kit::Refusal("nothing to change: give at least one option", kit::kExitUsage);
    }
  }

  void Apply(UserEdit& edit) const {
    formats::UserRecord& user = edit.user;
    // Looked up here and not in TakeValues, since the levels come from TAVOMGR.CFG and the session
    // is open by now. The days count from StartDate, not from his old date: a level of 30 days
    // gives StartDate plus 30, even to a user whose subscription ran longer.
    if (newLevel) {
      std::string error;
      const std::optional<LevelValues> values = DefinedLevel(*newLevel, error);
      if (!values) throw kit::Refusal(error);
      user.SetSecurity(values->security);
      user.SetSubDate(kit::AddDays(StartDate, values->days));
    }
    if (newSubDate) user.SetSubDate(*newSubDate);
    if (newSecurity) user.SetSecurity(*newSecurity);
    if (newAction) user.SetAttribute(*newAction);
    if (noSysop_) {
      // A tag left on the Name of a record that lost its mark goes too: he
      // is an ordinary user under his own name.
      edit.sysop = false;
      edit.site = 0;
      user.SetStoredKey(WithSysopMark(user.StoredKey(), false));
      user.SetName(TrimmedName(kit::StripSiteTag(user.Name())));
    }
    if (newSite) {
      // Measured on the name without its present tag, so an operator who moves to another site is
      // not charged for both. Tested before the mark is set.
      if (!SiteTagFits(kit::StripSiteTag(user.Name()), *newSite)) {
        throw kit::Refusal(NoRoomForTag(*newSite));
      }
      if (!edit.sysop) user.SetStoredKey(WithSysopMark(user.StoredKey(), true));
      edit.sysop = true;
      edit.site = static_cast<std::int16_t>(*newSite);
    }
    // Comes last because the action and the operator's state may both have changed above. An
    // action refused to an operator passes when --no-sysop is given with it.
    if (edit.sysop && !OperatorActionAllowed(user.Attribute())) {
      throw kit::Refusal(OperatorActionRefused(user.Attribute()) +
                         " (--no-sysop makes him an ordinary user)");
    }
  }

  std::string name_, subDate_, security_, level_, action_, sysop_;
  bool noSysop_ = false;
  std::optional<kit::PackedDate> newSubDate;
  std::optional<std::uint16_t> newSecurity;
  std::optional<std::int16_t> newLevel;
  std::optional<std::uint8_t> newAction;
  std::optional<int> newSite;
};

}  // namespace

std::unique_ptr<Verb> MakeSetVerb() {
  return std::make_unique<SetVerb>();
}

}  // namespace manager::commands
