#include "importer/bbs_sub_date.h"

#include <algorithm>

namespace importer {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

int TwoDigits(std::string_view text, std::size_t at) {
  return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

}  // namespace

kit::PackedDate SubDateFromBbs(std::string_view shortDate) {
  if (shortDate.size() != 8) return 0;
  for (std::size_t at : {0u, 1u, 3u, 4u, 6u, 7u}) {
    if (!IsDigit(shortDate[at])) return 0;
  }
  const int shortYear = TwoDigits(shortDate, 6);
  // Only a field of zeros is no date. A day the calendar lacks (02-30-30)
  // is kept as its digits pack: as no date the user would expire at every
  // site, while the digits keep the administrator's date to be seen and
  // mended on the user's screen.
  if (TwoDigits(shortDate, 0) == 0 && TwoDigits(shortDate, 3) == 0 && shortYear == 0) return 0;

  char canonical[10];
  std::copy_n(shortDate.begin(), 6, canonical);
  canonical[6] = shortYear < 60 ? '2' : '1';
  canonical[7] = shortYear < 60 ? '0' : '9';
  std::copy_n(shortDate.begin() + 6, 2, canonical + 8);
  return kit::TextToDate({canonical, sizeof canonical});
}

}  // namespace importer
