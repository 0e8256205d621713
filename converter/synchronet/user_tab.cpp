/*
 * Works on one fixed-size user record held in memory and converts the texts kept in its fields:
 * hexadecimal flags, decimal numbers, UTC dates and letter sets. A field has no fixed offset, so
 * reading and writing both count TABs from the start of the record to find it. A write builds the
 * whole record anew and replaces the old one only after every check has passed, so a refused write
 * leaves the record unchanged. Numbers or dates that cannot be read come back as 0 or nullopt, not
 * as exceptions.
 */
#include "converter/synchronet/user_tab.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "kit/text_dates.h"

namespace converter::synchronet {
namespace {

constexpr std::uint8_t kTab = 0x09;
constexpr std::uint8_t kLf = 0x0a;
// Bytes 0-998 hold the fields, byte 999 the LF.
constexpr std::size_t kFieldBytes = kUserRecordSize - 1;

// Indexed by the value of UserField, so the order here must match the enum entry for entry.
constexpr std::array<std::string_view, kUserFieldCount> kNames = {
    "ID",      "ALIAS",    "NAME",    "HANDLE",  "NOTE",      "IPADDR",  "HOST",    "NETMAIL",
    "ADDRESS", "LOCATION", "ZIPCODE", "PHONE",   "BIRTH",     "GENDER",  "COMMENT", "CONNECTION",
    "MISC",    "QWK",      "CHAT",    "ROWS",    "COLS",      "XEDIT",   "SHELL",   "TMPEXT",
    "PROT",    "CURSUB",   "CURDIR",  "CURXTRN", "LOGONTIME", "NS_TIME", "LASTON",  "FIRSTON",
    "LOGONS",  "LTODAY",   "TIMEON",  "TTODAY",  "TLAST",     "POSTS",   "EMAILS",  "FBACKS",
    "ETODAY",  "PTODAY",   "ULB",     "ULS",     "DLB",       "DLS",     "DLCPS",   "PASS",
    "PWMOD",   "LEVEL",    "FLAGS1",  "FLAGS2",  "FLAGS3",    "FLAGS4",  "EXEMPT",  "REST",
    "CDT",     "FREECDT",  "MIN",     "TEXTRA",  "EXPIRE",    "LEECH",   "MAIL",    "LANG",
    "DELDATE", "DTODAY",   "BTODAY",  "RESET",
};

// Reads the leading hexadecimal digits and ignores what follows them; a value over 32 bits gives
// 0, as does empty text.
std::uint32_t HexNumber(std::string_view text) {
  std::uint32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  return error == std::errc() ? value : 0;
}

}  // namespace

std::string_view FieldName(UserField field) {
  return kNames[std::size_t(field)];
}

// Reading cuts a longer value at this length, while SetField refuses one.
std::size_t FieldLength(UserField field) {
  switch (field) {
    case UserField::kAlias:
    case UserField::kName:
      return 25;
    case UserField::kHandle:
      return 8;
    case UserField::kNote:
    case UserField::kLocation:
      return 30;
    case UserField::kPass:
      return 40;
    default:
      return 0;
  }
}

// All TABs makes every field empty at once: field i is the zero-length span at byte i.
UserTabRecord::UserTabRecord() {
  bytes_.fill(kTab);
  bytes_[kFieldBytes] = kLf;
}

// Walks from the first field, since each start depends on the lengths before it. In a new record
// with ALIAS set to "Bob", ALIAS is at 1 with length 3 and NAME at 5 with length 0.
std::optional<UserTabRecord::Span> UserTabRecord::Locate(UserField field) const {
  std::size_t at = 0;
  for (std::size_t i = 0;; ++i) {
    const auto* begin = bytes_.begin() + std::ptrdiff_t(at);
    const auto* tab = std::find(begin, bytes_.begin() + kFieldBytes, kTab);
    // Without a TAB before byte 999 the field does not exist; this also ends the otherwise
    // unbounded loop.
    if (tab == bytes_.begin() + kFieldBytes) return std::nullopt;
    const std::size_t length = std::size_t(tab - begin);
    if (i == std::size_t(field)) return Span{at, length};
    at += length + 1;
  }
}

std::size_t UserTabRecord::UsedBytes() const {
  std::size_t end = kFieldBytes;
  while (end > 0 && bytes_[end - 1] == kTab) --end;
  // The last field's own TAB is part of the fields, and so is every field's
  // TAB up to the 68th, empty fields at the end included.
  const std::optional<Span> last = Locate(UserField::kReset);
  // In a new record the scan above ends at 0, but RESET is at 67 with length 0, so 68 bytes are in
  // use. Bytes behind RESET that are not TABs keep the larger end.
  if (last) end = std::max(end, last->at + last->length + 1);
  return end;
}

std::string UserTabRecord::Field(UserField field) const {
  const std::optional<Span> span = Locate(field);
  if (!span) return {};
  std::size_t length = span->length;
  if (FieldLength(field) != 0) length = std::min(length, FieldLength(field));
  return std::string(bytes_.begin() + std::ptrdiff_t(span->at),
                     bytes_.begin() + std::ptrdiff_t(span->at + length));
}

FieldWrite UserTabRecord::SetField(UserField field, std::string_view value) {
  if (value.find_first_of("\t\n") != std::string_view::npos) return FieldWrite::kBadCharacter;
  if (FieldLength(field) != 0 && value.size() > FieldLength(field)) return FieldWrite::kTooLong;
  // A damaged record that misses some of its TABs is never written: the
  // padding of the change would give a field it has not got its TAB.
  const std::optional<Span> span = Locate(field);
  if (!span || !Locate(UserField::kReset)) return FieldWrite::kNoField;
  const std::size_t used = UsedBytes();
  // The old value's bytes are freed first. A new record uses 68, so an empty field without a limit
  // takes up to 931 bytes there.
  if (used - span->length + value.size() > kFieldBytes) return FieldWrite::kNoRoom;
  std::array<std::uint8_t, kUserRecordSize> out;
  // Filling with TABs first leaves correct padding when the new value is shorter than the old.
  out.fill(kTab);
  auto* to = std::copy_n(bytes_.begin(), span->at, out.begin());
  to = std::copy(value.begin(), value.end(), to);
  // Starts at the field's own TAB, so the terminator moves along with everything behind it.
  std::copy(bytes_.begin() + std::ptrdiff_t(span->at + span->length),
            bytes_.begin() + std::ptrdiff_t(used), to);
  out[kFieldBytes] = kLf;
  bytes_ = out;
  return FieldWrite::kWritten;
}

std::uint32_t UserTabRecord::Misc() const {
  return HexNumber(Field(UserField::kMisc));
}

FieldWrite UserTabRecord::SetMisc(std::uint32_t misc) {
  char text[16];
  const int n = std::snprintf(text, sizeof text, "%x", misc);
  return SetField(UserField::kMisc, std::string_view(text, std::size_t(n)));
}

int UserTabRecord::Level() const {
  const std::string text = Field(UserField::kLevel);
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() ? value : 0;
}

std::string DateText(std::int64_t utcSeconds) {
  std::int64_t days = utcSeconds / 86400;
  std::int64_t rest = utcSeconds % 86400;
  // Division truncates toward zero, so a time before 1970 needs the day moved back: -1 becomes day
  // -1 with rest 86399, giving 19691231T235959Z.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  const kit::CivilDate date = kit::CivilFromDays(days);
  std::string text;
  kit::AppendDigits(text, date.year, 4);
  kit::AppendDigits(text, date.month, 2);
  kit::AppendDigits(text, date.day, 2);
  text += 'T';
  kit::AppendDigits(text, rest / 3600, 2);
  kit::AppendDigits(text, rest / 60 % 60, 2);
  kit::AppendDigits(text, rest % 60, 2);
  text += 'Z';
  return text;
}

std::optional<std::int64_t> ParseDate(std::string_view text) {
  if (text.size() != 16 || text[8] != 'T' || text[15] != 'Z') return std::nullopt;
  auto number = [&](std::size_t at, std::size_t n) -> int {
    int value = 0;
    for (std::size_t i = at; i < at + n; ++i) {
      // The -1 for a non-digit fails the range checks below, so one test rejects both bad digits
      // and bad values.
      if (text[i] < '0' || text[i] > '9') return -1;
      value = value * 10 + (text[i] - '0');
    }
    return value;
  };
  const int year = number(0, 4), month = number(4, 2), day = number(6, 2);
  const int hour = number(9, 2), minute = number(11, 2), second = number(13, 2);
  // Second 60 is accepted as a leap second and counts as the first second of the next minute.
  if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
      minute < 0 || minute > 59 || second < 0 || second > 60) {
    return std::nullopt;
  }
  return kit::DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

// "ba" and "AB" give the same text, a repeated letter changes nothing, and empty input gives 26
// blanks.
std::optional<std::string> FlagsText(std::string_view letters) {
  std::string flags(26, ' ');
  for (char c : letters) {
    if (c == ' ') continue;
    const char upper = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    if (upper < 'A' || upper > 'Z') return std::nullopt;
    flags[std::size_t(upper - 'A')] = upper;
  }
  return flags;
}

}  // namespace converter::synchronet
