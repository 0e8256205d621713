// tavomgr list: one row per user in database order, filtered, as a table,
// CSV or JSON.

#include <CLI/CLI.hpp>
#include <optional>
#include <string>

#include "kit/refusal.h"
#include "kit/text_dates.h"
#include "manager/commands/command_output.h"
#include "manager/commands/command_values.h"
#include "manager/commands/database_session.h"
#include "manager/commands/user_rows.h"
#include "manager/commands/verb.h"
#include "manager/manager_state.h"
#include "manager/record_blocks.h"

namespace manager::commands {
namespace {

// TakeFilters turns the option texts into optionals, Wanted tests each record against them and
// Write puts out those that pass. A filter left empty lets every record through, and those given
// must all hold.
class ListVerb : public Verb {
 public:
  CLI::App* Define(CLI::App& app) override {
    CLI::App* list = app.add_subcommand("list", "One row per user, in database order");
    // With the format held to these three, the last branch of Write can take whatever is neither
    // csv nor json as the table.
    list->add_option("--format", format_, "table (the default), csv or json")
        ->check(CLI::IsMember({"table", "csv", "json"}));
    list->add_flag("--expired", expired_, "only users whose subscription has run out");
    list->add_flag("--sysop", sysop_, "only site operators");
    list->add_option("--site", siteText_, "only the operators of site N");
    list->add_option("--name", prefix_, "only names that begin with PREFIX (any letter case)");
    list->add_option("--action", actionText_, "only users with update action A (0..5 or its name)");
    list->add_option("--expires-before", beforeText_,
                     "only subscriptions that end before DATE (no date counts as ended)");
    list->add_option("--expires-after", afterText_, "only subscriptions that end after DATE");
    list->add_option("--updated-since", sinceText_, "only users last updated on DATE or later");
    return list;
  }

  int Run() override {
    // Comes first, so that a wrong filter value is refused before a header or "[" is put into the
    // output.
    TakeFilters();
    const DatabaseSession session(Access::kRead, Settings::kIfPresent);
    CommandOutput out;
    if (format_ == "csv") AppendCsvHeader(out.Buffer());
    if (format_ == "table") out.Add(TableHeader());
    if (format_ == "json") out.Add("[");
    bool first = true;
    // The writer keeps a reference to the buffer of `out`, so `out` has to be declared before it
    // and outlive it.
    RowWriter rows(out.Buffer());
    UserFile.Seek(0);
    RecordBlocks blocks(UserFile.FileSize());
    while (blocks.ReadNext()) {
      for (std::size_t i = 0; i < blocks.Count(); ++i) {
        const formats::UserRecord& record = blocks.Record(i);
        if (!Wanted(record)) continue;
        Write(out, rows, record, first);
        // Cleared only after a row is written, not after a skipped record. With A skipped and B
        // and C wanted, JSON gets "[", then B, then a comma and C; clearing it at A would put a
        // comma before B.
        first = false;
      }
    }
    // With no row at all the output is "[]" on one line, still valid JSON.
    if (format_ == "json") out.Add(first ? "]\n" : "\n]\n");
    out.Finish();
    return 0;
  }

 private:
  void TakeFilters() {
    std::string error;
    if (!actionText_.empty()) action_ = Required(ActionValue(actionText_, error), error);
    if (!siteText_.empty()) site_ = Required(SiteValue(siteText_, error), error);
    before_ = FilterDate(beforeText_);
    after_ = FilterDate(afterText_);
    since_ = FilterDate(sinceText_);
    if (!prefix_.empty()) {
      upperPrefix_ = kit::UpperText(Required(Cp437FromUtf8(prefix_, error), "name: " + error));
    }
  }

  // The sort key of a filter's date, or nothing when none was given.
  static std::optional<std::int32_t> FilterDate(const std::string& text) {
    if (text.empty()) return std::nullopt;
    std::string error;
    const kit::PackedDate date = Required(DateValue(text, error), error);
    // "none" is read as date 0, which is fine for a user but gives a filter no day to compare
    // with.
    if (date == 0) throw kit::ValueRefusal("date", "none", "a filter needs a day", kit::kExitUsage);
    return kit::DateSortKey(date);
  }

  // The tests on plain record fields come first, and the site operator's view is read only when a
  // filter needs it. The bounds differ: a subscription ending on day D is dropped by both
  // --expires-before D and --expires-after D, while an update on D passes --updated-since D. One
  // that ends on StartDate itself has not yet expired. Both sides of a date comparison must be
  // sort keys.
  bool Wanted(const formats::UserRecord& record) const {
    if (action_ && record.Attribute() != *action_) return false;
    const std::int32_t ends = kit::DateSortKey(record.SubDate());
    if (expired_ && ends >= kit::DateSortKey(StartDate)) return false;
    if (before_ && ends >= *before_) return false;
    if (after_ && ends <= *after_) return false;
    if (since_ && kit::DateSortKey(record.LastUpdate()) < *since_) return false;
    if (!sysop_ && !site_ && upperPrefix_.empty()) return true;
    const formats::SiteOperatorView view = formats::ReadSiteOperator(record);
    // --site implies --sysop, so the site of an ordinary user is never compared.
    if ((sysop_ || site_) && !view.siteOperator) return false;
    if (site_ && view.site != *site_) return false;
    // Both sides are in capitals, which makes the letter case indifferent. An empty prefix fits
    // every name, so a run with only --sysop or --site also ends here.
    return kit::UpperText(view.userName).starts_with(upperPrefix_);
  }

  void Write(CommandOutput& out, RowWriter& rows, const formats::UserRecord& record,
             bool first) const {
    if (format_ == "csv") {
      rows.Csv(record);
    } else if (format_ == "json") {
      // The comma goes before a row because it is not yet known whether another wanted record
      // follows.
      out.Buffer() += first ? "\n" : ",\n";
      rows.Json(record);
    } else {
      out.Buffer() += TableRow(RowOf(record));
    }
    // Called between rows, when the buffer ends with a whole one.
    out.MaybeWrite();
  }

  std::string format_ = "table";
  bool expired_ = false;
  bool sysop_ = false;
  std::string siteText_, prefix_, actionText_, beforeText_, afterText_, sinceText_;
  std::optional<std::int32_t> before_, after_, since_;
  std::optional<int> site_;
  std::optional<std::uint8_t> action_;
  std::string upperPrefix_;
};

}  // namespace

std::unique_ptr<Verb> MakeListVerb() {
  return std::make_unique<ListVerb>();
}

}  // namespace manager::commands
