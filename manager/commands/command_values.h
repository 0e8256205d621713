#pragma once
// The values a verb takes from its command line or from a CSV row, checked
// and turned into what a record stores. Each gives nothing, with the reason
// in `error`, for a value that is not one; ranges are refused, never wrapped.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kit/refusal.h"
#include "kit/text_dates.h"
#include "manager/manager_settings.h"

namespace manager::commands {

// UTF-8 text as code page 437 bytes; a character that has no CP437 form
// (or a control character, or a broken UTF-8 sequence) is named with its
// position, counted in characters from 1.
std::optional<std::string> Cp437FromUtf8(std::string_view utf8, std::string& error);
// Code page 437 bytes as UTF-8.
std::string Utf8FromCp437(std::string_view bytes);

// A name as the add-user screen takes it: without the blanks around it,
// converted, capitalised, at most 25 characters and not empty.
std::optional<std::string> NewUserName(std::string_view utf8, std::string& error);
// The same with every letter that code page 437 lacks in its nearest form
// there ("Ørjan" as "Orjan"); `changed` tells whether one was.
std::optional<std::string> TransliteratedUserName(std::string_view utf8, std::string& error,
                                                  bool& changed);

// YYYY-MM-DD, or the display order of TAVOMGR.CFG (DD-MM-YYYY or
// MM-DD-YYYY), or "none" for no date (0). A day that the calendar does not
// have is refused.
std::optional<kit::PackedDate> DateValue(std::string_view text, std::string& error);

// 0..65535, digits only.
std::optional<std::uint16_t> SecurityValue(std::string_view text, std::string& error);
// 0..5, or the action's name in any letter case ("normal update").
std::optional<std::uint8_t> ActionValue(std::string_view text, std::string& error);
// A level number: -32768..32767.
std::optional<std::int16_t> LevelValue(std::string_view text, std::string& error);
// The values TAVOMGR.CFG gives the level; nothing for a level it lacks.
std::optional<LevelValues> DefinedLevel(std::int16_t level, std::string& error);
// A site number: 1..80, the sites SITEKEYS.CFG can have.
std::optional<int> SiteValue(std::string_view text, std::string& error);

// The value, or a usage failure with the reason.
template <typename T>
T Required(std::optional<T> value, const std::string& error) {
  if (!value) throw kit::Refusal(error, kit::kExitUsage);
  return *value;
}

}  // namespace manager::commands
