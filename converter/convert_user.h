#pragma once
// ConvertUser: one user packet of USERS.TVO applied to the site's ProBoard
// user files - added, refreshed, renewed, moved to basic security, marked
// deleted or left alone, as his update action and subscription decide.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "converter/name_index.h"
#include "converter/user_files.h"
#include "kit/text_dates.h"
#include "settings-editor/converter_settings.h"

namespace converter {

// 32-bit: a site converts more users in one run than a 16-bit count holds.
struct ConversionCounts {
  std::int32_t added = 0;
  std::int32_t updated = 0;
  std::int32_t demoted = 0;
  std::int32_t deleted = 0;
};

// What one run brings to every user it converts.
struct ConversionContext {
  const settings::ConverterSettings& settings;
  std::int32_t siteKey;        // modes 1 and 3
  std::int32_t secondSiteKey;  // modes 2 and 4
  kit::PackedDate today;
  const NameIndex& index;
  UserFiles& files;
  ConversionCounts& counts;
};

// The password of a user key at this site in a given mode.
std::string ModePassword(const ConversionContext& context, std::int32_t key, std::uint8_t mode);

// "MM-DD-YY", as USERS.BBS keeps the subscription end.
std::string ShortDate(kit::PackedDate d);

// A name's SiteTag: the name without it and, when the tag is whole ("%",
// digits, "%"), the site number; -1 otherwise.
struct SiteTagOfName {
  std::string name;
  int site = -1;
};
SiteTagOfName ParseSiteTag(std::string_view name);

// `fixedPart` holds the 11 bytes behind the name; a shorter span counts as
// zero-filled.
void ConvertUser(ConversionContext& context, std::string_view scrambledName,
                 std::span<const std::uint8_t> fixedPart);

}  // namespace converter
