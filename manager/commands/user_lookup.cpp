/*
 * Finds the record number for a name typed by the administrator, first as the exact Name and then
 * as a site operator's name without its tag. Both searches rely on the name order of USERS.TDB.
 */
#include "manager/commands/user_lookup.h"

#include <string>
#include <vector>

#include "kit/refusal.h"
#include "kit/text_dates.h"
#include "manager/commands/command_values.h"
#include "manager/manager_state.h"
#include "manager/user_database.h"

namespace manager::commands {

using formats::UserRecord;

UserRecord ReadUserAt(std::int64_t n) {
  UserRecord record;
  UserFile.Seek(n);
  UserFile.Read(record.bytes());
  return record;
}

std::int64_t LookUpUser(std::string_view name) {
  std::string error;
  const std::string wanted = Required(Cp437FromUtf8(name, error), "name: " + error);
  // An exact Name wins, so "Ann" finds the user Ann even when an operator "Ann%5" exists, and
  // "Ann%5" finds that operator.
  if (const std::optional<std::int64_t> exact = FindUser(wanted)) return *exact;
  // A site operator's Name is his name, "%" and the site: all of them lie
  // together right behind the name itself.
  const std::string tagged = kit::UpperText(wanted) + "%";
  std::vector<std::int64_t> operators;
  std::vector<std::string> names;
  for (std::int64_t n = FirstAtOrAfter(tagged); n < UserCount(); ++n) {
    const UserRecord record = ReadUserAt(n);
    // In name order the first record without the prefix ends the group, so the rest need not be
    // read.
    if (!kit::UpperText(record.Name()).starts_with(tagged)) break;
    const formats::SiteOperatorView view = formats::ReadSiteOperator(record);
    // The prefix alone is not enough: the record must also be marked as an operator's.
    if (view.siteOperator && formats::SameName(view.userName, wanted)) {
      operators.push_back(n);
      names.push_back(Utf8FromCp437(record.Name()));
    }
  }
  if (operators.size() == 1) return operators.front();
  if (operators.empty()) throw kit::Refusal("no user " + std::string(name) + " in USERS.TDB");
  std::string list;
  for (const std::string& each : names) list += (list.empty() ? "" : ", ") + each;
  throw kit::Refusal(std::string(name) + " runs several sites (" + list +
                     "): name the one meant with his tag");
}

}  // namespace manager::commands
