#include "manager/commands/command_values.h"

#include <array>

#include "formats/user_record.h"
#include "kit/refusal.h"
#include "manager/manager_settings.h"
#include "manager/typed_values.h"
#include "manager/user_rules.h"
#include "platform/console_cp437.h"
#include "platform/text_encoding.h"

namespace manager::commands {
namespace {

// The highest site number: SITEKEYS.CFG has a key for sites 1..80 only.
constexpr int kLastSite = 80;

// A value as the verbs refuse it: quoted when blanks at its ends or nothing
// at all would otherwise not show in the line.
std::string Shown(std::string_view typed) {
  const bool hidden = typed.empty() || typed.front() == ' ' || typed.back() == ' ';
  return hidden ? "\"" + std::string(typed) + "\"" : std::string(typed);
}

std::string Refused(std::string_view what, std::string_view typed, std::string_view range) {
  return kit::ValueRefusal(what, Shown(typed), range).Said();
}

// Empty text is no number, so a missing value is refused instead of being read as 0. Signs and
// blanks are refused too.
bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The next character of UTF-8 text, or nothing for a broken sequence.
std::optional<char32_t> NextLetter(std::string_view text, std::size_t& at) {
  // The caller must make sure that `at` is inside the text. It moves past each byte taken, also
  // when the sequence turns out to be broken.
  const auto lead = static_cast<unsigned char>(text[at++]);
  if (lead < 0x80) return lead;
  int more = 0;
  char32_t letter = 0;
  if ((lead & 0xE0) == 0xC0) {
    more = 1;
    letter = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    more = 2;
    letter = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    more = 3;
    letter = lead & 0x07;
  } else {
    return std::nullopt;
  }
  for (int i = 0; i < more; ++i) {
    if (at >= text.size()) return std::nullopt;
    const auto next = static_cast<unsigned char>(text[at++]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    // Each following byte adds six bits. For C3 A9 the lead leaves 3, and 3 * 64 + 41 gives 233,
    // the letter U+00E9.
    letter = (letter << 6) | (next & 0x3F);
  }
  // Over-long forms and surrogates are no characters.
  constexpr std::array<char32_t, 4> kLeast = {0, 0x80, 0x800, 0x10000};
  // The table is indexed by the number of following bytes and holds the least value that needs so
  // many. C0 80 gives 0, below 0x80, and is refused.
  if (letter < kLeast[static_cast<std::size_t>(more)] || letter > 0x10FFFF ||
      (letter >= 0xD800 && letter <= 0xDFFF)) {
    return std::nullopt;
  }
  return letter;
}

// The month must be 1 to 12, as it indexes the table. By the century rule 1900 has a February of
// 28 days and 2000 one of 29.
int MonthLength(int month, int year) {
  constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

// Checks neither digits nor overflow. The callers pass text that AllDigits accepted, of at most
// four characters.
int Number(std::string_view digits) {
  int n = 0;
  for (char c : digits) n = n * 10 + (c - '0');
  return n;
}

// "MM-DD-YYYY" of a real day, from its three parts as typed.
std::optional<std::string> Canonical(std::string_view month, std::string_view day,
                                     std::string_view year) {
  if (month.size() != 2 || day.size() != 2 || year.size() != 4) return std::nullopt;
  if (!AllDigits(month) || !AllDigits(day) || !AllDigits(year)) return std::nullopt;
  const int m = Number(month), d = Number(day), y = Number(year);
  // The month is tested before MonthLength is called, which relies on it. 02, 29 and 2023 fail
  // here, as that February has 28 days.
  if (y < 1 || m < 1 || m > 12 || d < 1 || d > MonthLength(m, y)) return std::nullopt;
  return std::string(month) + "-" + std::string(day) + "-" + std::string(year);
}

}  // namespace

std::optional<std::string> Cp437FromUtf8(std::string_view utf8, std::string& error) {
  std::string bytes;
  bytes.reserve(utf8.size());
  int position = 0;
  for (std::size_t at = 0; at < utf8.size();) {
    ++position;
    const std::optional<char32_t> letter = NextLetter(utf8, at);
    if (!letter) {
      error = "character " + std::to_string(position) + " is no UTF-8";
      return std::nullopt;
    }
    if (*letter >= 32 && *letter < 127) {
      bytes += static_cast<char>(*letter);
      continue;
    }
    const int byte = platform::cp437::FromUnicode(*letter);
    if (byte < 0) {
      std::string shown;
      // A control character is left out of the message and told by its position alone.
      if (*letter >= 32) platform::cp437::AppendUtf8(shown, *letter);
      error = "character " + std::to_string(position) + (shown.empty() ? "" : " (" + shown + ")") +
              " has no code page 437 form";
      return std::nullopt;
    }
    bytes += static_cast<char>(byte);
  }
  return bytes;
}

std::string Utf8FromCp437(std::string_view bytes) {
  return platform::cp437::ToUtf8(bytes);
}

namespace {

// The rest of NewUserName, for the name in code page 437.
std::optional<std::string> CheckedName(std::string name, std::string& error) {
  name = CapitalizedName(name);
  if (name.find_first_not_of(' ') == std::string::npos) {
    error = "empty name";
    return std::nullopt;
  }
  if (name.size() > kMaxTypedNameLength) {
    error = "name of " + std::to_string(name.size()) + " characters; at most " +
            std::to_string(kMaxTypedNameLength);
    return std::nullopt;
  }
  return name;
}

}  // namespace

std::optional<std::string> NewUserName(std::string_view utf8, std::string& error) {
  std::optional<std::string> name = Cp437FromUtf8(TrimmedName(utf8), error);
  if (!name) {
    error = "name: " + error;
    return std::nullopt;
  }
  return CheckedName(std::move(*name), error);
}

std::optional<std::string> TransliteratedUserName(std::string_view utf8, std::string& error,
                                                  bool& changed) {
  changed = false;
  const std::string trimmed = TrimmedName(utf8);
  std::optional<std::string> name = Cp437FromUtf8(trimmed, error);
  if (!name && error.ends_with("has no code page 437 form")) {
    name = platform::TransliteratedCp437(trimmed);
    if (!name) error += ", nor a nearest one";
    changed = name.has_value();
  }
  if (!name) {
    error = "name: " + error;
    return std::nullopt;
  }
  return CheckedName(std::move(*name), error);
}

std::optional<kit::PackedDate> DateValue(std::string_view text, std::string& error) {
  if (text == "none") return 0;
  std::optional<std::string> canonical;
  if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
    canonical = Canonical(text.substr(5, 2), text.substr(8, 2), text.substr(0, 4));
  } else if (text.size() == 10 && text[2] == '-' && text[5] == '-') {
    const std::string_view first = text.substr(0, 2), second = text.substr(3, 2);
    canonical = kit::EuropeanDates ? Canonical(second, first, text.substr(6))
                                   : Canonical(first, second, text.substr(6));
  }
  if (!canonical) {
    error = kit::ValueRefusal("date", Shown(text),
                              std::string("YYYY-MM-DD, ") +
                                  (kit::EuropeanDates ? "DD-MM-YYYY" : "MM-DD-YYYY") + " or none")
                .Said();
    return std::nullopt;
  }
  return kit::TextToDate(*canonical);
}

std::optional<std::uint16_t> SecurityValue(std::string_view text, std::string& error) {
  const std::optional<std::uint16_t> security =
      AllDigits(text) && text.size() <= 5 ? TypedSecurity(text) : std::nullopt;
  if (!security) error = Refused("Security", text, "0..65535");
  return security;
}

std::optional<std::uint8_t> ActionValue(std::string_view text, std::string& error) {
  if (text.size() == 1 && text[0] >= '0' && text[0] <= '0' + formats::kDeleteUser) {
    return static_cast<std::uint8_t>(text[0] - '0');
  }
  for (int action = 0; action <= formats::kDeleteUser; ++action) {
    if (kit::UpperText(text) == kit::UpperText(formats::UpdateActionText(action))) {
      return static_cast<std::uint8_t>(action);
    }
  }
  error = Refused("Action", text, "0..5");
  return std::nullopt;
}

std::optional<std::int16_t> LevelValue(std::string_view text, std::string& error) {
  const bool number = AllDigits(text.substr(text.starts_with('-') ? 1 : 0)) && text.size() <= 6;
  const std::optional<std::int16_t> level = number ? TypedLevel(text) : std::nullopt;
  if (!level) error = Refused("Level", text, "-32768..32767");
  return level;
}

std::optional<LevelValues> DefinedLevel(std::int16_t level, std::string& error) {
  const std::optional<LevelValues> values = FindLevel(level);
  if (!values) error = "level " + kit::NumberText(level) + " is not defined in TAVOMGR.CFG";
  return values;
}

std::optional<int> SiteValue(std::string_view text, std::string& error) {
  // Only sites 1..80 have a key in SITEKEYS.CFG: no other is a site.
  if (!AllDigits(text) || text.size() > 2 || Number(text) < 1 || Number(text) > kLastSite) {
    error = Refused("Site", text, "1.." + std::to_string(kLastSite));
    return std::nullopt;
  }
  return Number(text);
}

}  // namespace manager::commands
