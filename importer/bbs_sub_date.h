#pragma once
// The subscription date of USERS.BBS, "MM-DD-YY", as a PackedDate.

#include <string_view>

#include "kit/text_dates.h"

namespace importer {

// Two-digit years below 60 lie in the 2000s, the others in the 1900s. A field
// that holds no real date (empty, "00-00-00", stray bytes, a month or day
// that does not exist) gives 0, no date.
kit::PackedDate SubDateFromBbs(std::string_view shortDate);

}  // namespace importer
