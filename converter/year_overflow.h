#pragma once
// The BBS writes LastDate (a length-prefixed text of 8 at offset 425 of
// USERS.BBS) at logoff with the year counted from 1900 and no bound on the
// text: "MM-DD-1YY" in 2000-2027 (length 9, the ninth character ORed into
// Attributes1), "MM-DD--NNN" from 2028 (length 10, the year byte negative,
// the tenth character ORed into Attributes2 as well). The ORed digits set
// "No-kill" and "Ignore Download" every year, "Deleted" in odd years (the
// user's next call finds no name) and from 2028 "Hidden from userlist".
// Every run that writes mends such records, before its own decisions, and
// pbtavo --mend-only does nothing else.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "converter/conversion_list.h"
#include "converter/online_callers.h"
#include "converter/user_files.h"
#include "formats/bbs_user.h"
#include "formats/converter_settings.h"
#include "kit/text_dates.h"

namespace converter {

inline constexpr std::size_t kLastDateOffset = 425;
inline constexpr std::size_t kLastDateMax = 8;

// What the spill of a record says: the date of the call, and whether it
// reached Attributes2 too.
struct YearSpill {
  kit::PackedDate date = 0;
  bool intoAttributes2 = false;
};

// The spill a USERS.BBS record carries, and nothing for every other record:
// length 9 in the form "MM-DD-1YY" (YY 00 to 27), or length 10 in the form
// "MM-DD--NNN" (NNN 100 to 128), of a date that exists. The characters past
// the field's eight are the attribute bytes, the digit ORed into the user's
// own bits: a digit reads as it stands, another byte holding a digit's bits
// as the latest call it allows. A date after `today` is no spill of a call
// made so far - a user deleted in the BBS's own editor after a call in an
// even year carries the same bytes - and such a record is left alone.
std::optional<YearSpill> FindYearSpill(std::span<const std::uint8_t> record, kit::PackedDate today);

// LastDate as "MM-DD-YY" (length 8) and the attribute bytes the spill reached
// set to the site's values for new users: the user's own bits cannot be told
// from the ORed digit. False, and nothing changed, for a record without a
// spill.
bool MendYearSpill(formats::BbsUser& bbs, const formats::ConverterSettings& settings,
                   kit::PackedDate today);

// Every record of the files that carries the spill mended, through the
// files' journaled writes (committed in batches, so --undo puts each back
// byte for byte), the callers online left alone; each mended user listed
// when `list` is given, and each caller left alone whose record has a spill
// added to `left` when it is given. Returns how many were mended.
std::int32_t MendYearOverflow(UserFiles& files, const formats::ConverterSettings& settings,
                              kit::PackedDate today, const OnlineCallers& online,
                              ConversionList* list, OnlineCallers* left = nullptr);

// "N users mended from the BBS's year overflow", or "would be" for a dry run.
std::string MendedLine(std::int32_t mended, bool done);

}  // namespace converter
