#pragma once
// The settings as the main form shows and takes them: the text a field starts
// with, and how a typed text is stored back into the record.

#include <string>
#include <string_view>

#include "formats/converter_settings.h"

namespace settings {

enum class SettingField {
  kLogPath,
  kDatabasePath,
  kBasicSecurity,
  kSiteNumber,
  kScreenLength,
  kDateFormat,
  kLogLevel,
  kPending,
  kProtocol,
  kGroup,
  kLanguage,
};

// The stored value as text: paths as stored, numbers in decimal, the
// protocol as its character (none for a NUL byte, which cannot be typed).
std::string FieldText(const formats::ConverterSettings& settings, SettingField field);

// A number typed beyond what its field holds (a BasicSecurity of 70000, a
// Language of 300) would lose its high bits on the way into the file and
// reach the converter as a quite different value; such a text becomes the
// nearest value the field holds. Every other text comes back as it is.
std::string LimitedText(SettingField field, std::string_view text);

// Stores a field's text: numbers read as 32-bit (not a number gives 0) and
// limited to the field's range; an editable SiteNumber outside 1..80 becomes
// 1, one that is not editable stays as stored; the protocol is the first
// character made upper case, "@" (the new-file value) when the field is
// empty; paths as typed, at most 39 characters.
void StoreField(formats::ConverterSettings& settings, SettingField field, std::string_view text);

}  // namespace settings
