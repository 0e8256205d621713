#include "manager/commands/csv_import.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "kit/refusal.h"
#include "kit/text_dates.h"
#include "manager/commands/command_values.h"
#include "manager/commands/csv_reader.h"
#include "manager/commands/database_session.h"
#include "manager/commands/new_users.h"
#include "manager/commands/write_refusals.h"
#include "manager/passwords_report.h"
#include "manager/user_database.h"
#include "manager/user_rules.h"
#include "platform/record_file.h"

namespace manager::commands {
namespace {

using formats::UserRecord;

enum class Column { kName, kSubDate, kSecurity, kLevel, kAction, kSysop, kSite, kIgnored };

// The keys are in lower case because HeaderColumns folds a header field before looking it up.
const std::map<std::string, Column> kColumns = {
    {"name", Column::kName},          {"subdate", Column::kSubDate},
    {"security", Column::kSecurity},  {"level", Column::kLevel},
    {"action", Column::kAction},      {"sysop", Column::kSysop},
    {"site", Column::kSite},          {"action_name", Column::kIgnored},
    {"last_update", Column::kIgnored}};

std::string ReadWholeFile(const std::string& path) {
  platform::RecordFile file;
  file.Assign(path);
  if (!file.Reset(1, platform::FileAccess::kReadOnly)) {
    throw kit::Refusal("cannot open the file " + path);
  }
  std::string text(static_cast<std::size_t>(file.ByteSize()), '\0');
  file.ReadBlock({reinterpret_cast<std::uint8_t*>(text.data()), text.size()});
  file.Close();
  return text;
}

// The bad rows, each told in its line as it is met; nothing is written once
// there is one, and the run ends with no further line.
class Problems {
 public:
  void Add(std::size_t line, const std::string& what) {
    (void)std::fprintf(stderr, "tavomgr add: line %zu: %s; nothing written\n", line, what.c_str());
    ++count_;
  }
  std::size_t Count() const { return count_; }

 private:
  std::size_t count_ = 0;
};

std::vector<Column> HeaderColumns(const CsvRow& header) {
  std::vector<Column> columns;
  std::set<Column> seen;
  for (const std::string& field : header.fields) {
    std::string key = field;
    std::transform(key.begin(), key.end(), key.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    const auto known = kColumns.find(key);
    if (known == kColumns.end()) {
      throw kit::Refusal("line " + std::to_string(header.line) + ": no column is named \"" + field +
                         "\"; nothing written");
    }
    if (known->second != Column::kIgnored && !seen.insert(known->second).second) {
      throw kit::Refusal("line " + std::to_string(header.line) + ": column \"" + field +
                         "\" twice; nothing written");
    }
    columns.push_back(known->second);
  }
  if (!seen.contains(Column::kName)) {
    throw kit::Refusal("line " + std::to_string(header.line) +
                       ": the header names no column \"name\"; nothing written");
  }
  return columns;
}

std::optional<bool> Truth(const std::string& text) {
  const std::string upper = kit::UpperText(text);
  if (upper == "TRUE" || upper == "YES" || upper == "1") return true;
  if (upper == "FALSE" || upper == "NO" || upper == "0" || upper.empty()) return false;
  return std::nullopt;
}

struct RowValues {
  NewUserRequest request;
  std::string given;  // the name as the row has it, blanks around it left out
  bool transliterated = false;
  std::optional<bool> sysop;
  std::optional<int> site;
};

// One field into the request; false with `error` when it is no value.
bool TakeField(Column column, const std::string& field, bool transliterate, RowValues& row,
               std::string& error) {
  if (field.empty() && column != Column::kName) return true;
  switch (column) {
    case Column::kName: {
      const std::optional<std::string> name =
          transliterate ? TransliteratedUserName(field, error, row.transliterated)
                        : NewUserName(field, error);
      if (name) {
        row.request.name = *name;
        row.given = TrimmedName(field);
      }
      return name.has_value();
    }
    case Column::kSubDate:
      return (row.request.subDate = DateValue(field, error)).has_value();
    case Column::kSecurity:
      return (row.request.security = SecurityValue(field, error)).has_value();
    case Column::kLevel:
      return (row.request.level = LevelValue(field, error)).has_value();
    case Column::kAction:
      return (row.request.action = ActionValue(field, error)).has_value();
    case Column::kSysop:
      row.sysop = Truth(field);
      if (!row.sysop) error = kit::ValueRefusal("sysop", field, "true or false").Said();
      return row.sysop.has_value();
    case Column::kSite:
      return (row.site = SiteValue(field, error)).has_value();
    case Column::kIgnored:
      return true;
  }
  return true;
}

struct Incoming {
  UserRecord user;
  std::size_t line;
  std::string transliterated;  // the row's name when it was transliterated
};

std::optional<Incoming> RowUser(const CsvRow& row, const std::vector<Column>& columns,
                                bool transliterate, Problems& problems) {
  if (row.fields.size() != columns.size()) {
    problems.Add(row.line, std::to_string(row.fields.size()) + " fields; the header has " +
                               std::to_string(columns.size()));
    return std::nullopt;
  }
  RowValues values;
  std::string error;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (!TakeField(columns[i], row.fields[i], transliterate, values, error)) {
      problems.Add(row.line, error);
      return std::nullopt;
    }
  }
  NewUserRequest& request = values.request;
  if (request.level && (request.subDate || request.security)) {
    problems.Add(row.line, "a level, or a subdate and a security: not both");
    return std::nullopt;
  }
  if (values.sysop.value_or(values.site.has_value())) {
    if (!values.site) {
      problems.Add(row.line, "a site operator needs his site");
      return std::nullopt;
    }
    request.sysopSite = values.site;
  } else if (values.site) {
    problems.Add(row.line, "a site for a user who is no site operator");
    return std::nullopt;
  }
  std::optional<UserRecord> user = MakeNewUser(request, error);
  if (!user) {
    problems.Add(row.line, error);
    return std::nullopt;
  }
  return Incoming{*user, row.line, values.transliterated ? values.given : std::string()};
}

// In name order; two rows of one name are both bad.
std::vector<Incoming> InNameOrder(std::vector<Incoming> users, Problems& problems) {
  std::vector<std::string> upper;
  std::vector<std::size_t> order(users.size());
  upper.reserve(users.size());
  for (const Incoming& each : users) upper.push_back(kit::UpperText(each.user.Name()));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return upper[a] < upper[b]; });
  // Compared as the sites compare them: a site operator's row and an
  // ordinary user's of one name are one BBS user.
  std::unordered_map<std::string, std::size_t> firstLine;
  std::vector<Incoming> sorted;
  sorted.reserve(users.size());
  for (const std::size_t at : order) {
    const auto [first, fresh] = firstLine.emplace(BbsName(users[at].user.Name()), users[at].line);
    if (!fresh) {
      problems.Add(users[at].line, "the name of line " + std::to_string(first->second) + " again");
      continue;
    }
    sorted.push_back(users[at]);
  }
  return sorted;
}

// A row whose letter goes over another user's, of this file or on file
// before, is told with its line.
void WriteLetters(const std::vector<Incoming>& users) {
  for (const Incoming& each : users) {
    const std::string verb = "add: line " + std::to_string(each.line);
    WriteLetter(each.user, false, verb.c_str());
  }
}

}  // namespace

int ImportCsv(const CsvImport& import) {
  const DatabaseSession session(Access::kWrite, Settings::kRequired);
  std::string error;
  const std::optional<CsvText> csv = ReadCsv(ReadWholeFile(import.path), import.encoding, error);
  if (!csv) throw kit::Refusal(error + "; nothing written");
  if (csv->rows.empty()) throw kit::Refusal("no header row; nothing written");
  const std::vector<Column> columns = HeaderColumns(csv->rows.front());
  Problems problems;
  std::vector<Incoming> users;
  users.reserve(csv->rows.size());
  for (std::size_t i = 1; i < csv->rows.size(); ++i) {
    if (std::optional<Incoming> user =
            RowUser(csv->rows[i], columns, import.transliterate, problems)) {
      users.push_back(std::move(*user));
    }
  }
  users = InNameOrder(std::move(users), problems);
  if (problems.Count() > 0) throw kit::Refusal("");
  if (import.letters) RequireLetterReady();
  std::vector<UserRecord> records;
  records.reserve(users.size());
  for (const Incoming& each : users) records.push_back(each.user);
  const MergeResult merged = InsertUsers(records);
  for (std::size_t at : merged.duplicates) {
    problems.Add(users[at].line,
                 "Duplicate name, nothing to do: " + Utf8FromCp437(users[at].user.Name()));
  }
  if (!merged.duplicates.empty()) throw kit::Refusal("");
  RefuseUnless(merged.outcome, "");
  // In the order of the file, where the administrator looks them up.
  std::map<std::size_t, std::string> changed;
  for (const Incoming& each : users) {
    if (each.transliterated.empty()) continue;
    changed[each.line] =
        each.transliterated + " added as " + Utf8FromCp437(kit::StripSiteTag(each.user.Name()));
  }
  for (const auto& [line, text] : changed) {
    (void)std::fprintf(stderr, "tavomgr add: line %zu: %s\n", line, text.c_str());
  }
  if (import.letters) WriteLetters(users);
  (void)std::fprintf(stderr, "tavomgr add: %zu user%s added from %s\n", users.size(),
                     users.size() == 1 ? "" : "s", import.path.c_str());
  return 0;
}

}  // namespace manager::commands
