#pragma once
// The subscription date of USERS.BBS, "MM-DD-YY", as a PackedDate.

#include <string_view>

#include "kit/text_dates.h"

namespace importer {

// Two-digit years below 60 lie in the 2000s, the others in the 1900s. A field
// that holds no date (empty, "00-00-00", stray bytes) gives 0, no date; one
// of digits that name no day of the calendar ("02-30-30") gives TextToDate
// of its ten-character form all the same.
kit::PackedDate SubDateFromBbs(std::string_view shortDate);

}  // namespace importer
