#pragma once
// A user as the verbs show him, in every format alike: his name without the
// site tag, subscription date, security, update action, site operator or
// not and of which site, last update. Never the key and never a password.
// Dates for scripts are YYYY-MM-DD (null in JSON and "none" in CSV for no
// date); for people in
// the display order of TAVOMGR.CFG.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "formats/user_record.h"

namespace manager::commands {

struct UserRow {
  std::string name;  // UTF-8
  kit::PackedDate subDate = 0;
  std::uint16_t security = 0;
  std::uint8_t action = 0;
  bool sysop = false;
  int site = 0;  // of a site operator
  kit::PackedDate lastUpdate = 0;
};
UserRow RowOf(const formats::UserRecord& stored);

// The field names of the CSV header and of the JSON objects.
inline constexpr const char* kFieldNames[] = {"name",        "subdate", "security", "action",
                                              "action_name", "sysop",   "site",     "last_update"};

// A CSV field, quoted (RFC 4180) when it holds a comma, a quote or a line end.
void AppendCsvField(std::string& out, std::string_view field);
void AppendCsvHeader(std::string& out);
void AppendCsvRow(std::string& out, const UserRow& row);

nlohmann::ordered_json JsonOf(const UserRow& row);

// Aligned columns for a terminal.
std::string TableHeader();
std::string TableRow(const UserRow& row);
// One user as "Field: value" lines.
std::string ShownUser(const UserRow& row);

}  // namespace manager::commands
