#pragma once
// ConvertUser: one user packet of USERS.TVO applied to the site's ProBoard
// user files - added, refreshed, renewed, moved to basic security, marked
// deleted or left alone, as his update action and subscription decide.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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
  std::int32_t todayKey = kit::DateSortKey(today);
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

// One user packet decoded: the name unscrambled (a site operator's without
// his tag) and the numbers of the fixed part.
struct PacketUser {
  std::string name;
  std::int32_t key = 0;
  std::uint16_t security = 0;
  kit::PackedDate subDate = 0;
  std::uint8_t mode = 0;
  bool homeSite = false;
};
// `fixedPart` holds the 11 bytes behind the name; a shorter span counts as
// zero-filled.
PacketUser DecodePacketUser(const ConversionContext& context, std::string_view scrambledName,
                            std::span<const std::uint8_t> fixedPart);

void ConvertUser(ConversionContext& context, std::string_view scrambledName,
                 std::span<const std::uint8_t> fixedPart);
void ConvertUser(ConversionContext& context, const PacketUser& user);

// The same as ConvertUser for each user in turn, with the known users taken
// in record order so the files are read and written in long runs. Users of
// one record keep their order, and new users are appended in theirs, so the
// files end exactly as one by one; when USERS.BBS and USERSPB.BBS are out of
// step (where an append can land on a record someone reads) it goes one by
// one.
void ConvertUsers(ConversionContext& context, const std::vector<PacketUser>& users);

}  // namespace converter
