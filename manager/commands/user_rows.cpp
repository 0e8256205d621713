/*
 * Puts user records into the forms in which they are shown: a table, a single user's lines, CSV
 * and JSON. There are two ways through: RowOf unpacks a record into a UserRow for the table,
 * ShownUser and JsonOf, while RowWriter appends CSV or JSON straight to one string for long lists.
 * Both must give the same name, without an operator's site tag, and the same fields in the order
 * of kFieldNames.
 */
#include "manager/commands/user_rows.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "kit/text_dates.h"
#include "manager/commands/command_values.h"
#include "platform/console_cp437.h"

namespace manager::commands {
namespace {

constexpr std::size_t kNameColumn = 35;
constexpr std::size_t kActionColumn = 27;

// Pads by characters, not bytes: a UTF-8 name takes one column per letter.
std::string Padded(std::string_view text, std::size_t width) {
  // Counts the bytes that begin a character and leaves out continuation bytes. A name of three
  // letters, one of them accented, has four bytes and gets two blanks at width 5.
  const auto letters = static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
  std::string padded(text);
  // Longer text is not cut; the columns behind it shift instead.
  if (letters < width) padded.append(width - letters, ' ');
  return padded;
}

// Counts bytes, which is enough for the digits it is given.
std::string RightAligned(const std::string& text, std::size_t width) {
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

std::string ShownDate(kit::PackedDate date) {
  // Ten blanks for no date keep the columns behind it in place.
  return date == 0 ? std::string(10, ' ') : kit::DisplayDate(date);
}

std::string ActionText(std::uint8_t action) {
  return kit::NumberText(action) + " " + formats::UpdateActionText(action);
}

nlohmann::ordered_json DateJson(kit::PackedDate date) {
  if (date == 0) return nullptr;
  return kit::IsoDate(date);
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

// Writes what the CSV reader takes back: a"b becomes "a""b", while a field without commas, quotes
// or line ends goes out as it is.
void AppendCsvField(std::string& out, std::string_view field) {
  // A loop of its own: find_first_of looks each byte up in the set with a
  // call, which was the most of a million-user list.
  const bool plain = std::none_of(field.begin(), field.end(), [](char c) {
    return c == ',' || c == '"' || c == '\r' || c == '\n';
  });
  if (plain) {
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

// An ordered_json keeps its keys as they are first set, so the order of these lines is the order
// in the output.
nlohmann::ordered_json JsonOf(const UserRow& row) {
  nlohmann::ordered_json json;
  json["name"] = row.name;
  json["subdate"] = DateJson(row.subDate);
  json["security"] = row.security;
  json["action"] = row.action;
  json["action_name"] = formats::UpdateActionText(row.action);
  json["sysop"] = row.sysop;
  // Both arms are made JSON values because a number and a null pointer have no common type.
  json["site"] = row.sysop ? nlohmann::ordered_json(row.site) : nlohmann::ordered_json(nullptr);
  json["last_update"] = DateJson(row.lastUpdate);
  return json;
}

// The blanks match TableRow: ten columns for the date, eight for the security, four for the site,
// one blank between them.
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

namespace manager::commands {
namespace {

using formats::UserRecord;

// "none", as the command line writes no date: an empty field would read back
// as the default of `add`.
void AppendCsvDate(std::string& out, kit::PackedDate date) {
  if (date == 0) {
    out += "none";
  } else {
    kit::AppendIsoDate(out, date);
  }
}

void AppendNumber(std::string& out, unsigned value) {
  // Room enough for the ten digits of 4294967295, the largest 32-bit value, so the result of
  // to_chars needs no check.
  std::array<char, 12> digits;
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
  out.append(digits.data(), end);
}

// The name as RowOf gives it, in UTF-8.
void AppendShownName(std::string& out, const UserRecord& stored, formats::SiteOperatorView& view) {
  // The mark is tested first, so that an ordinary user, without it, skips the full reading of
  // operator data.
  if (formats::HasSiteOperatorMark(stored.DecodedKey(), stored.Attribute())) {
    view = formats::ReadSiteOperator(stored);
    out += Utf8FromCp437(view.userName);
    return;
  }
  // The view is used again for each row, so without this a user listed after an operator would
  // pass for one. The site keeps its old value and may be read only when siteOperator is true.
  view.siteOperator = false;
  for (std::uint8_t byte : UserRecord::NameBytes(stored.bytes())) {
    // Printable ASCII is the same in code page 437 and UTF-8; other bytes go through the table.
    if (byte >= 32 && byte < 127) {
      out += static_cast<char>(byte);
    } else {
      platform::cp437::AppendUtf8(out, platform::cp437::ToUnicode(byte));
    }
  }
}

// Made at the first call and kept, so the views that ActionName hands out stay valid.
const std::array<std::string, 6>& ActionNames() {
  static const std::array<std::string, 6> names = [] {
    std::array<std::string, 6> texts;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      texts[i] = formats::UpdateActionText(static_cast<int>(i));
    }
    return texts;
  }();
  return names;
}

// An action from 6 up has no entry and gives an empty name.
std::string_view ActionName(std::uint8_t action) {
  return action < ActionNames().size() ? std::string_view(ActionNames()[action])
                                       : std::string_view();
}

using JsonValue = nlohmann::ordered_json;
using Serializer = nlohmann::detail::serializer<JsonValue>;

// The places of kFieldNames.
enum Field : std::size_t {
  kName,
  kSubDate,
  kSecurity,
  kAction,
  kActionName,
  kSysop,
  kSite,
  kLastUpdate
};

// The library's text of a value, made once.
std::string Dumped(const JsonValue& value) {
  return value.dump();
}

}  // namespace

// What is the same in every row (each key with what stands before it, the
// action names) is the library's own text, made once; what differs is put
// in between: the name through the library's serializer, which escapes it,
// and numbers, dates, true, false and null, which have no characters to
// escape.
struct RowWriter::Fields {
  // The serializer writes to the same string as the RowWriter, so its text lands between the
  // pieces appended directly. That string must outlive the writer.
  explicit Fields(std::string& out)
      : serializer(nlohmann::detail::output_adapter<char, std::string>(out), ' ') {
    for (std::size_t i = 0; i < std::size(kFieldNames); ++i) {
      // Gives {"name": for the first key and ,"subdate": for the next, so Json adds no punctuation
      // between fields.
      keys[i] = (i == 0 ? "{" : ",") + Dumped(kFieldNames[i]) + ":";
    }
    for (std::size_t i = 0; i < ActionNames().size(); ++i)
      actionNames[i] = Dumped(ActionNames()[i]);
    unknownAction = Dumped("");
    nullText = Dumped(nullptr);
    trueText = Dumped(true);
    falseText = Dumped(false);
  }

  std::array<std::string, std::size(kFieldNames)> keys;
  std::array<std::string, 6> actionNames;
  std::string unknownAction, nullText, trueText, falseText;
  // Must stay a JSON string: Json takes a string reference out of it, which the library refuses
  // with an exception for another type.
  JsonValue name = std::string();
  Serializer serializer;
  // Cleared for each row but not released, so its memory serves the whole list.
  std::string scratch;
  formats::SiteOperatorView view;
};

RowWriter::RowWriter(std::string& out) : out_(out), fields_(std::make_unique<Fields>(out)) {}

// Defined here because the unique_ptr needs the complete Fields to delete it.
RowWriter::~RowWriter() = default;

void RowWriter::Csv(const UserRecord& stored) {
  Fields& f = *fields_;
  f.scratch.clear();
  AppendShownName(f.scratch, stored, f.view);
  AppendCsvField(out_, f.scratch);
  out_ += ',';
  AppendCsvDate(out_, stored.SubDate());
  out_ += ',';
  AppendNumber(out_, stored.Security());
  out_ += ',';
  AppendNumber(out_, stored.Attribute());
  out_ += ',';
  AppendCsvField(out_, ActionName(stored.Attribute()));
  // The view was filled by AppendShownName above, so the name must be written before this is
  // asked.
  if (f.view.siteOperator) {
    out_ += ",true,";
    AppendNumber(out_, static_cast<unsigned>(f.view.site));
  } else {
    // The site stays empty for an ordinary user: with the comma added below, the row reads false,,
    // and then the date.
    out_ += ",false,";
  }
  out_ += ',';
  AppendCsvDate(out_, stored.LastUpdate());
  out_ += '\n';
}

void RowWriter::Json(const UserRecord& stored) {
  Fields& f = *fields_;
  f.scratch.clear();
  AppendShownName(f.scratch, stored, f.view);
  // Assigning into the string already held avoids building a new JSON value for each row.
  f.name.get_ref<std::string&>().assign(f.scratch);
  const auto date = [&](kit::PackedDate value) {
    if (value == 0) {
      out_ += f.nullText;
      return;
    }
    // The quotes are put in by hand, as a date has no character that needs escaping.
    out_ += '"';
    kit::AppendIsoDate(out_, value);
    out_ += '"';
  };
  out_ += f.keys[kName];
  // The arguments ask for no indenting and no ASCII-only output, so accented letters stay UTF-8
  // while quotes and control characters are escaped.
  f.serializer.dump(f.name, false, false, 0);
  out_ += f.keys[kSubDate];
  date(stored.SubDate());
  out_ += f.keys[kSecurity];
  AppendNumber(out_, stored.Security());
  out_ += f.keys[kAction];
  AppendNumber(out_, stored.Attribute());
  out_ += f.keys[kActionName];
  // Bounded by the table, since the stored action is a whole byte and may lie beyond the six
  // names.
  out_ += stored.Attribute() < f.actionNames.size() ? f.actionNames[stored.Attribute()]
                                                    : f.unknownAction;
  out_ += f.keys[kSysop];
  out_ += f.view.siteOperator ? f.trueText : f.falseText;
  out_ += f.keys[kSite];
  if (f.view.siteOperator) {
    AppendNumber(out_, static_cast<unsigned>(f.view.site));
  } else {
    out_ += f.nullText;
  }
  out_ += f.keys[kLastUpdate];
  date(stored.LastUpdate());
  // Neither a comma nor a line end follows; what stands between objects is left to the caller.
  out_ += '}';
}

}  // namespace manager::commands
