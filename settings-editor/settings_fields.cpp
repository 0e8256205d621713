/*
 * Converts between the settings record and the text of one form field, in both directions.
 * FieldText gives the starting text, LimitedText corrects a typed number for display, and
 * StoreField writes the text into the record. The last two share FieldNumber, which is why the
 * number shown after limiting is the number stored. The site number stands apart: LimitedText
 * leaves it as typed and StoreField applies its 1..80 rule.
 */
#include "settings-editor/settings_fields.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "kit/text_dates.h"

namespace settings {

using formats::ConverterSettings;

namespace {

// Both ends are included. They are 64-bit so that one step past a 32-bit limit can still be
// expressed, which FieldNumber needs.
struct Range {
  std::int64_t low, high;
};

constexpr Range kInt32{std::numeric_limits<std::int32_t>::min(),
                       std::numeric_limits<std::int32_t>::max()};
constexpr Range kInt16{std::numeric_limits<std::int16_t>::min(),
                       std::numeric_limits<std::int16_t>::max()};
constexpr Range kUint16{0, std::numeric_limits<std::uint16_t>::max()};
constexpr Range kUint8{0, std::numeric_limits<std::uint8_t>::max()};

// A field holding text has to be listed here; an unlisted one is read as a number.
bool IsNumberField(SettingField field) {
  switch (field) {
    case SettingField::kLogPath:
    case SettingField::kDatabasePath:
    case SettingField::kProtocol:
      return false;
    default:
      return true;
  }
}

// What the field holds in the file. The site number has a rule of its own.
Range FieldRange(SettingField field) {
  // An unlisted field is taken as unsigned 16-bit, so a new field of another width needs its own
  // case.
  switch (field) {
    case SettingField::kPending:
      return kInt32;
    case SettingField::kLogLevel:
    case SettingField::kSiteNumber:
      return kInt16;
    case SettingField::kDateFormat:
    case SettingField::kLanguage:
      return kUint8;
    default:
      return kUint16;
  }
}

// The kit reads a number beyond 32 bits as 0, like any text that is no
// number; Pending's eleven characters can spell one. Gives its sign (+1 or
// -1) for such a text, 0 for every other.
int BeyondThirtyTwoBits(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  const std::size_t last = text.find_last_not_of(" \t");
  if (first == std::string_view::npos) return 0;
  std::string_view number = text.substr(first, last - first + 1);
  int sign = 1;
  // One sign is removed; a second one, as in "--5", fails the digit test below and gives 0.
  if (number[0] == '-' || number[0] == '+') {
    sign = number[0] == '-' ? -1 : 1;
    number.remove_prefix(1);
  }
  if (number.empty() || number.find_first_not_of("0123456789") != std::string_view::npos) return 0;
  // "000" really is 0 and must not pass for an overflow.
  if (number.find_first_not_of('0') == std::string_view::npos) return 0;
  // The text is now known to be a nonzero number, so a reading of 0 means it did not fit:
  // "99999999999" gives +1, "-9999999999" gives -1, while "-2147483648" is read properly and gives
  // 0.
  return kit::TextToNumber(text) == 0 ? sign : 0;
}

// The typed number, and whether it had to be limited to the field's range.
std::int64_t FieldNumber(SettingField field, std::string_view text, bool& limited) {
  const Range range = FieldRange(field);
  std::int64_t value = kit::TextToNumber(text);
  if (const int sign = BeyondThirtyTwoBits(text); sign != 0) {
    // One step outside the range makes the clamp below act and report it: for Pending, 2147483648
    // is cut to 2147483647 and `limited` becomes true.
    value = sign > 0 ? range.high + 1 : range.low - 1;
  }
  const std::int64_t kept = std::clamp(value, range.low, range.high);
  limited = kept != value;
  return kept;
}

}  // namespace

std::string FieldText(const ConverterSettings& s, SettingField field) {
  switch (field) {
    case SettingField::kLogPath:
      return s.LogPath();
    case SettingField::kDatabasePath:
      return s.DatabasePath();
    case SettingField::kBasicSecurity:
      return kit::NumberText(s.BasicSecurity());
    case SettingField::kSiteNumber:
      return kit::NumberText(s.SiteNumber());
    case SettingField::kScreenLength:
      return kit::NumberText(s.ScreenLength());
    case SettingField::kDateFormat:
      return kit::NumberText(s.DateFormat());
    case SettingField::kLogLevel:
      return kit::NumberText(s.LogLevel());
    case SettingField::kPending:
      return kit::NumberText(s.Pending());
    case SettingField::kProtocol:
      return s.Protocol() == 0 ? std::string() : std::string(1, char(s.Protocol()));
    case SettingField::kGroup:
      return kit::NumberText(s.Group());
    case SettingField::kLanguage:
      return kit::NumberText(s.Language());
  }
  return {};
}

std::string LimitedText(SettingField field, std::string_view text) {
  // An out-of-range site number is stored as 1 and not as the nearest value, so "81" is handed
  // back untouched.
  if (!IsNumberField(field) || field == SettingField::kSiteNumber) return std::string(text);
  bool limited = false;
  const std::int64_t value = FieldNumber(field, text, limited);
  // The cast loses nothing, since each field range lies within 32 bits. A Group of "65536" comes
  // back as "65535".
  return limited ? kit::NumberText(std::int32_t(value)) : std::string(text);
}

void StoreField(ConverterSettings& s, SettingField field, std::string_view text) {
  bool limited = false;
  // The number is already within the field's range, so the narrowing casts below keep its value.
  // Text fields get a 0 they do not use.
  const std::int64_t n = IsNumberField(field) ? FieldNumber(field, text, limited) : 0;
  switch (field) {
    case SettingField::kLogPath:
      s.SetLogPath(text.substr(0, ConverterSettings::kPathMax));
      break;
    case SettingField::kDatabasePath:
      s.SetDatabasePath(text.substr(0, ConverterSettings::kPathMax));
      break;
    case SettingField::kBasicSecurity:
      s.SetBasicSecurity(std::uint16_t(n));
      break;
    case SettingField::kSiteNumber:
      // Clamping to 16 bits came first, which does not matter here: 70000 arrives as 32767 and
      // still ends as 1.
      if (s.SiteNumberEditable()) s.SetSiteNumber(std::int16_t(n >= 1 && n <= 80 ? n : 1));
      break;
    case SettingField::kScreenLength:
      s.SetScreenLength(std::uint16_t(n));
      break;
    case SettingField::kDateFormat:
      s.SetDateFormat(std::uint8_t(n));
      break;
    case SettingField::kLogLevel:
      s.SetLogLevel(std::int16_t(n));
      break;
    case SettingField::kPending:
      s.SetPending(std::int32_t(n));
      break;
    case SettingField::kProtocol:
      // An empty field would otherwise store a NUL, which the BBS takes for a
      // protocol key.
      s.SetProtocol(text.empty() ? std::uint8_t('@') : std::uint8_t(kit::UpperText(text)[0]));
      break;
    case SettingField::kGroup:
      s.SetGroup(std::uint16_t(n));
      break;
    case SettingField::kLanguage:
      s.SetLanguage(std::uint8_t(n));
      break;
  }
}

}  // namespace settings
