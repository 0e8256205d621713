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

nlohmann::ordered_json JsonOf(const UserRow& row);

// Aligned columns for a terminal.
std::string TableHeader();
std::string TableRow(const UserRow& row);
// One user as "Field: value" lines.
std::string ShownUser(const UserRow& row);

}  // namespace manager::commands

namespace manager::commands {

// The rows of `list`, many a second: each record's row is put straight into
// the output, with no text made on the way for the common ordinary user.
class RowWriter {
 public:
  // `out` is where every row goes; it must outlive the writer.
  explicit RowWriter(std::string& out);
  ~RowWriter();
  RowWriter(const RowWriter&) = delete;
  RowWriter& operator=(const RowWriter&) = delete;

  void Csv(const formats::UserRecord& stored);
  // One JSON object: its constant parts and the name are the JSON
  // library's text (see Fields).
  void Json(const formats::UserRecord& stored);

 private:
  struct Fields;
  std::string& out_;
  std::unique_ptr<Fields> fields_;
};

}  // namespace manager::commands
