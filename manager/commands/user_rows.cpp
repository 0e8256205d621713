#include "manager/commands/user_rows.h"

#include <algorithm>

#include "kit/text_dates.h"
#include "manager/commands/command_values.h"

namespace manager::commands {
namespace {

constexpr std::size_t kNameColumn = 35;
constexpr std::size_t kActionColumn = 27;

// Pads by characters, not bytes: a UTF-8 name takes one column per letter.
std::string Padded(std::string_view text, std::size_t width) {
  const auto letters = static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
  std::string padded(text);
  if (letters < width) padded.append(width - letters, ' ');
  return padded;
}

std::string RightAligned(const std::string& text, std::size_t width) {
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

std::string ShownDate(kit::PackedDate date) {
  return date == 0 ? std::string(10, ' ') : kit::DisplayDate(date);
}

std::string ActionText(std::uint8_t action) {
  return kit::NumberText(action) + " " + formats::UpdateActionText(action);
}

// "none", as the command line writes no date: an empty field would read back
// as the default of `add`.
std::string CsvDate(kit::PackedDate date) {
  return date == 0 ? "none" : IsoDate(date);
}

nlohmann::ordered_json DateJson(kit::PackedDate date) {
  if (date == 0) return nullptr;
  return IsoDate(date);
}

}  // namespace

UserRow RowOf(const formats::UserRecord& stored) {
  const formats::SiteOperatorView view = formats::ReadSiteOperator(stored);
  UserRow row;
  row.name = Utf8FromCp437(view.userName);
  row.subDate = stored.SubDate();
  row.security = stored.Security();
  row.action = stored.Attribute();
  row.sysop = view.siteOperator;
  row.site = view.site;
  row.lastUpdate = stored.LastUpdate();
  return row;
}

void AppendCsvField(std::string& out, std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += field;
    return;
  }
  out += '"';
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void AppendCsvHeader(std::string& out) {
  bool first = true;
  for (const char* name : kFieldNames) {
    if (!first) out += ',';
    out += name;
    first = false;
  }
  out += '\n';
}

void AppendCsvRow(std::string& out, const UserRow& row) {
  AppendCsvField(out, row.name);
  out += ',';
  out += CsvDate(row.subDate);
  out += ',';
  out += kit::NumberText(row.security);
  out += ',';
  out += kit::NumberText(row.action);
  out += ',';
  AppendCsvField(out, formats::UpdateActionText(row.action));
  out += row.sysop ? ",true," : ",false,";
  if (row.sysop) out += kit::NumberText(row.site);
  out += ',';
  out += CsvDate(row.lastUpdate);
  out += '\n';
}

nlohmann::ordered_json JsonOf(const UserRow& row) {
  nlohmann::ordered_json json;
  json["name"] = row.name;
  json["subdate"] = DateJson(row.subDate);
  json["security"] = row.security;
  json["action"] = row.action;
  json["action_name"] = formats::UpdateActionText(row.action);
  json["sysop"] = row.sysop;
  json["site"] = row.sysop ? nlohmann::ordered_json(row.site) : nlohmann::ordered_json(nullptr);
  json["last_update"] = DateJson(row.lastUpdate);
  return json;
}

std::string TableHeader() {
  return Padded("Name", kNameColumn) + " Sub Date   Security " + Padded("Action", kActionColumn) +
         " Site Last Update\n";
}

std::string TableRow(const UserRow& row) {
  return Padded(row.name, kNameColumn) + " " + ShownDate(row.subDate) + " " +
         RightAligned(kit::NumberText(row.security), 8) + " " +
         Padded(ActionText(row.action), kActionColumn) + " " +
         RightAligned(row.sysop ? kit::NumberText(row.site) : "", 4) + " " +
         kit::DisplayDate(row.lastUpdate) + "\n";
}

std::string ShownUser(const UserRow& row) {
  std::string text = "Name:        " + row.name + "\n";
  text +=
      "Sub Date:    " + (row.subDate == 0 ? std::string("none") : kit::DisplayDate(row.subDate)) +
      "\n";
  text += "Security:    " + kit::NumberText(row.security) + "\n";
  text += "Action:      " + ActionText(row.action) + "\n";
  text += "Sysop:       " + (row.sysop ? "site " + kit::NumberText(row.site) : std::string("no")) +
          "\n";
  text += "Last Update: " +
          (row.lastUpdate == 0 ? std::string("none") : kit::DisplayDate(row.lastUpdate)) + "\n";
  return text;
}

}  // namespace manager::commands
