#pragma once
// ConvertUser: one user packet of USERS.TVO applied to the site's ProBoard
// user files - added, refreshed, renewed, moved to basic security, marked
// deleted or left alone, as his update action and subscription decide.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "converter/conversion_list.h"
#include "converter/name_index.h"
#include "converter/user_files.h"
#include "formats/bbs_user.h"
#include "formats/converter_settings.h"
#include "kit/text_dates.h"

namespace converter {

// 32-bit: a site converts more users in one run than a 16-bit count holds.
struct ConversionCounts {
  std::int32_t added = 0;
  std::int32_t updated = 0;
  std::int32_t demoted = 0;
  std::int32_t deleted = 0;
  std::int32_t nameless = 0;  // users without a name, left out
  std::int32_t mended = 0;    // records rid of the BBS's year overflow
};

// DateSortKey and ShortDate of the subscription ends met last: the users of
// one run share comparatively few dates, and each of them needs both forms.
class SubDateForms {
 public:
  std::int32_t SortKey(kit::PackedDate d) { return Find(d).key; }
  std::string_view Short(kit::PackedDate d) {
    const Entry& e = Find(d);
    return std::string_view(e.text.data(), e.length);
  }

 private:
  struct Entry {
    kit::PackedDate date = 0;
    bool known = false;
    std::uint8_t length = 0;
    std::int32_t key = 0;
    std::array<char, 8> text{};
  };
  const Entry& Find(kit::PackedDate d);
  std::array<Entry, 512> entries_{};
};

// The farthest subscription end USERS.BBS is given, in days from today. The
// BBS reads the two-digit year as 19YY and keeps the distance from today in
// 16 bits: a date up to about ten years ahead wraps round to a distance still
// to come, a later one counts as run out at login, and the user is dropped to
// his expired level. USERS.TDB and USERS.TVO keep the real date, and every
// run moves the one written along, so a subscription of 12-31-2099 stays open
// as long as the converter runs.
inline constexpr std::int16_t kFarthestSubDays = 3650;

// From this day on the BBS's own expiry check counts every user as expired
// (its year byte turns negative) and drops him to level 0 at each login,
// whatever his subscription end says; a day of 0 makes it skip the check.
// Expiry is then the converter's alone, as every run already demotes the
// users whose real date has run out.
inline constexpr const char* kFirstUncheckedDay = "01-01-2028";
inline constexpr const char* kUncheckedSubDate = "00-00-00";

// What one run brings to every user it converts.
struct ConversionContext {
  const formats::ConverterSettings& settings;
  std::int32_t siteKey;        // modes 1 and 3
  std::int32_t secondSiteKey;  // modes 2 and 4
  kit::PackedDate today;
  const NameIndex& index;
  UserFiles& files;
  ConversionCounts& counts;
  std::int32_t todayKey = kit::DateSortKey(today);
  kit::PackedDate farthestSubDate = kit::AddDays(today, kFarthestSubDays);
  std::int32_t farthestKey = kit::DateSortKey(farthestSubDate);
  bool subDateUnchecked = todayKey >= kit::DateSortKey(kit::TextToDate(kFirstUncheckedDay));
  SubDateForms subDates{};
  // Where a dry run's --list collects what each user would get; none else.
  ConversionList* list = nullptr;
};

// The password of a user key at this site in a given mode.
std::string ModePassword(const ConversionContext& context, std::int32_t key, std::uint8_t mode);

// "MM-DD-YY", as USERS.BBS keeps the subscription end.
std::string ShortDate(kit::PackedDate d);

// One user packet decoded: the name unscrambled (a site operator's without
// his tag) and the numbers of the fixed part.
struct PacketUser {
  // Held in place, as USERS.BBS keeps it (at most 35 characters): a batch
  // holds one user per packet.
  std::string_view Name() const { return std::string_view(nameBytes.data(), nameLength); }
  void SetName(std::string_view name);

  std::array<char, formats::BbsUser::kNameMax> nameBytes{};
  std::uint8_t nameLength = 0;
  std::int32_t key = 0;
  std::uint16_t security = 0;
  kit::PackedDate subDate = 0;
  std::uint8_t mode = 0;
  bool homeSite = false;
  std::uint32_t nameCrc = 0;  // BbsCrc of the upper-cased name
};
// `fixedPart` holds the 11 bytes behind the name; a shorter span counts as
// zero-filled.
PacketUser DecodePacketUser(ConversionContext& context, std::string_view scrambledName,
                            std::span<const std::uint8_t> fixedPart);

// A user to convert (mode not 0) whose name is empty or only blanks and NUL
// bytes, once his SiteTag is taken off, is left out and counted in
// `nameless`.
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
