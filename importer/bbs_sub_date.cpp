/*
 * Checks a "MM-DD-YY" date and widens its year to four digits before kit::TextToDate packs it.
 */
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

int DaysInMonth(int month, int year) {
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Dividing by 4 is enough here: the years run from 1960 to 2059, and 2000 was a leap year.
  if (month == 2 && year % 4 != 0) return 28;
  return kDays[month - 1];
}

}  // namespace

kit::PackedDate SubDateFromBbs(std::string_view shortDate) {
  if (shortDate.size() != 8) return 0;
  // TwoDigits subtracts '0' without checking, so the digits must be proved first.
  for (std::size_t at : {0u, 1u, 3u, 4u, 6u, 7u}) {
    if (!IsDigit(shortDate[at])) return 0;
  }
  const int month = TwoDigits(shortDate, 0);
  const int day = TwoDigits(shortDate, 3);
  const int shortYear = TwoDigits(shortDate, 6);
  const int year = (shortYear < 60 ? 2000 : 1900) + shortYear;
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(month, year)) return 0;

  // "02-29-00" becomes "02-29-2000". There is no terminating zero, so the length is passed along.
  char canonical[10];
  std::copy_n(shortDate.begin(), 6, canonical);
  canonical[6] = shortYear < 60 ? '2' : '1';
  canonical[7] = shortYear < 60 ? '0' : '9';
  std::copy_n(shortDate.begin() + 6, 2, canonical + 8);
  return kit::TextToDate({canonical, sizeof canonical});
}

}  // namespace importer
