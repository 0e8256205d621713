/*
 * Converts dates between the packed number, the canonical MM-DD-YYYY text and the ISO, display and
 * log forms, and supplies small text and number helpers. A packed date is the eight digits
 * MMDDYYYY read backwards, so its lowest decimal digit is the first of the month, and 0 is the
 * empty date. TextToDate and DateToText are the two ends of that form; sort keys and day steps go
 * through the text. Packed dates treat every fourth year as a leap year, while the day number
 * functions at the end follow the Gregorian rule.
 */
#include "kit/text_dates.h"

#include <array>
#include <cstring>
#include <span>

#include "platform/system.h"

namespace kit {

// A process-wide switch without a lock, read at every call of SwapDateOrder, so a change shows in
// the next date displayed. Sort keys, ISO dates and log lines don't depend on it.
bool EuropeanDates = true;

namespace {

// Empty text is not a number, which is how TextToNumber comes to read "" and a lone "-" as 0.
bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Checks nothing: the caller must pass digits only, and few enough for an int. The callers here
// pass at most eight, cut from what DateToText returns.
int Digits(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

// Spelled as every log written so far spells them.
constexpr std::array<std::string_view, 7> kWeekdays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Fridey", "Saturday"};
constexpr std::array<std::string_view, 12> kMonths = {
    "January", "February", "March",    "April",   "May",      "June",
    "July",    "August",   "Septembe", "October", "November", "December"};

std::string_view NameOf(std::span<const std::string_view> names, int index) {
  if (index < 0 || std::size_t(index) >= names.size()) return "?";
  return names[std::size_t(index)];
}

// The month must be 1..12, since it indexes the table unchecked; AddDays tests it first.
int MonthLength(int month, int year) {
  static constexpr int kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && year % 4 == 0) return 29;
  return kLengths[month - 1];
}

}  // namespace

PackedDate TextToDate(std::string_view canonical) {
  // Not a date at all: the empty date rather than a number made of whatever it holds.
  if (canonical.size() != 10) return 0;
  std::array<int, 8> digits;
  for (std::size_t i = 0, d = 0; i < canonical.size(); ++i) {
    // With these two positions skipped, ten characters fill exactly the eight places of `digits`.
    if (i == 2 || i == 5) continue;  // the separators, whatever they are
    const char c = canonical[i];
    if (c < '0' || c > '9') return 0;
    digits[d++] = c - '0';
  }
  // The number the eight digits make, its digits reversed: its leading zeros
  // are lost on the way, and a shorter result gets a single '0' appended, as
  // stored dates have it.
  std::size_t first = 0;
  while (first < digits.size() && digits[first] == 0) ++first;
  int reversed = 0;
  // For "01-15-2000" first is 1, the digits from the back down to that place make 2511, and the
  // appended zero gives 25110. At most eight digits result, so an int holds them.
  for (std::size_t i = digits.size(); i > first; --i) reversed = reversed * 10 + digits[i - 1];
  return first > 0 ? reversed * 10 : reversed;
}

std::string DateToText(PackedDate d) {
  std::string r;
  // Taking the lowest digit first undoes the reversal: 99915221 becomes "12251999". Zero and
  // negative values yield no digits and end as "00-00-0000".
  while (d > 0) {
    r += static_cast<char>('0' + d % 10);
    d /= 10;
  }
  // A stored value of more than eight digits is no date; its first eight
  // digits keep the text at its ten characters.
  if (r.size() > 8) r.resize(8);
  while (r.size() < 8) r += '0';
  r.insert(2, "-");
  r.insert(5, "-");
  return r;
}

std::string SwapDateOrder(std::string_view text) {
  std::string s(text);
  if (!EuropeanDates || s.size() < 6) return s;
  // "12-25-1999" becomes "25-" + "12-" + "1999". Whatever follows the sixth character is kept, and
  // a second swap restores the text.
  return s.substr(3, 3) + s.substr(0, 3) + s.substr(6);
}

// Packed numbers don't sort by time: 99915221 for 1999 is greater than 25110 for January 2000. The
// key YYYYMMDD does, as 19991225 < 20000115.
std::int32_t DateSortKey(PackedDate d) {
  std::string t = DateToText(d);
  return Digits(t.substr(6, 4) + t.substr(0, 2) + t.substr(3, 2));
}

PackedDate AddDays(PackedDate d, std::int16_t n) {
  std::string t = DateToText(d);
  int month = Digits(t.substr(0, 2)), day = Digits(t.substr(3, 2)), year = Digits(t.substr(6, 4));
  // Counting on from a date that does not exist would only invent one.
  if (month < 1 || month > 12 || day < 1 || day > MonthLength(month, year)) return d;
  // One day per turn, so a zero or negative n leaves the date alone.
  for (int i = 0; i < n; ++i) {
    if (day != MonthLength(month, year)) {
      ++day;
      continue;
    }
    // Year 10000 would make the text eleven characters long, and TextToDate would turn that into
    // the empty date.
    if (month == 12 && year == 9999) break;  // the last date four digits can hold
    day = 1;
    if (++month > 12) {
      month = 1;
      ++year;
    }
  }
  return TextToDate(CanonicalDate(month, day, year));
}

PackedDate Today() {
  platform::DateTime now = platform::Now();
  return TextToDate(CanonicalDate(now.month, now.day, now.year));
}

std::string UpperText(std::string_view text) {
  std::string s(text);
  for (char& c : s) {
    // Compares bytes without regard to the locale, so characters above ASCII pass unchanged.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

std::string StripSiteTag(std::string_view text) {
  std::string s(text);
  std::size_t percent = s.find('%');
  // erase stops at the end of the text by itself, so "A%1" with only two characters left is no
  // error.
  if (percent != std::string::npos) s.erase(percent, 5);
  return s;
}

std::string CutAtBar(std::string_view text) {
  std::string s(text);
  std::size_t bar = s.find('|');
  if (bar != std::string::npos) s.erase(bar);
  return s;
}

std::string NumberText(std::int32_t n) {
  return std::to_string(n);
}

bool SameBytes(const void* a, const void* b, std::uint16_t n) {
  // With n of 0 memcmp isn't called, so the pointers don't matter then.
  return n == 0 || std::memcmp(a, b, n) == 0;
}

std::int32_t TextToNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  // Only one sign is consumed; in "--5" the second reaches AllDigits and the result is 0.
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::size_t end = text.size();
  while (end > i && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  std::string_view digits = text.substr(i, end - i);
  if (!AllDigits(digits)) return 0;
  std::int64_t v = 0;
  for (char c : digits) {
    v = v * 10 + (c - '0');
    // 2147483648 has to pass here because with a minus it is the smallest int32. Stopping at once
    // above it also keeps v from overflowing on long input.
    if (v > 2147483648LL) return 0;
  }
  if (negative) v = -v;
  // Catches the one value left over, 2147483648 without a minus.
  if (v > 2147483647LL) return 0;
  return static_cast<std::int32_t>(v);
}

std::string DisplayDate(PackedDate d) {
  return SwapDateOrder(DateToText(d));
}

}  // namespace kit

namespace kit {

void AppendDigits(std::string& out, std::int64_t value, int width) {
  if (value < 0) {
    out += '-';
    // The sign takes one of the places, so the zeros fill only what remains.
    --width;
  }
  std::array<char, 20> digits;
  std::size_t n = 0;
  // Negating INT64_MIN as a signed value would overflow; subtracting from 0 in unsigned arithmetic
  // gives its magnitude, 19 digits that fit the array.
  std::uint64_t rest =
      value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  // Runs at least once, so that 0 yields a digit.
  do {
    digits[n++] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest > 0);
  for (int pad = width - int(n); pad > 0; --pad) out += '0';
  while (n > 0) out += digits[--n];
}

std::string CanonicalDate(int month, int day, std::int64_t year) {
  std::string text;
  AppendDigits(text, month, 2);
  text += '-';
  AppendDigits(text, day, 2);
  text += '-';
  AppendDigits(text, year, 4);
  return text;
}

void AppendIsoDate(std::string& out, PackedDate d) {
  // The digits as DateToText has them, the lowest first.
  std::array<char, 8> t;
  auto digits = static_cast<std::uint32_t>(d > 0 ? d : 0);
  for (char& digit : t) {
    digit = static_cast<char>('0' + digits % 10);
    digits /= 10;
  }
  // t holds MMDDYYYY: 99915221 gives 1 2 2 5 1 9 9 9, written as 1999-12-25. Digits beyond the
  // eighth were never taken from the number.
  const std::array<char, 10> iso = {t[4], t[5], t[6], t[7], '-', t[0], t[1], '-', t[2], t[3]};
  out.append(iso.data(), iso.size());
}

std::string IsoDate(PackedDate d) {
  std::string text;
  // Only 0 counts as empty; a negative value is written as all zeros.
  if (d != 0) AppendIsoDate(text, d);
  return text;
}

std::string ClockTime(int hour, int minute) {
  std::string text;
  AppendDigits(text, hour, 2);
  text += ':';
  AppendDigits(text, minute, 2);
  return text;
}

std::string DisplayMoment(const CivilDate& date, int hour, int minute) {
  return SwapDateOrder(CanonicalDate(date.month, date.day, date.year)) + " " +
         ClockTime(hour, minute);
}

std::string DisplayMoment(const platform::DateTime& moment) {
  return DisplayMoment(CivilDate{.year = moment.year, .month = moment.month, .day = moment.day},
                       moment.hour, moment.minute);
}

int DayOfWeek(int year, int month, int day) {
  static constexpr int kMonthOffset[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (month < 1 || month > 12) return 0;
  // January and February count with the year before, so a leap day affects the months after it.
  // For 5 January 2027: 2026 + 506 - 20 + 5 + 0 + 5 = 2522, remainder 2, a Tuesday.
  if (month < 3) year -= 1;
  int w = (year + year / 4 - year / 100 + year / 400 + kMonthOffset[month - 1] + day) % 7;
  return w < 0 ? w + 7 : w;
}

std::string LogMoment(const platform::DateTime& moment) {
  // "th" after every day, as the log has always written it.
  return std::string(NameOf(kWeekdays, DayOfWeek(moment.year, moment.month, moment.day))) + ", " +
         std::string(NameOf(kMonths, moment.month - 1)) + " " + NumberText(moment.day) + "th " +
         NumberText(moment.year) + ", " + ClockTime(moment.hour, moment.minute);
}

CivilDate CivilFromDays(std::int64_t days) {
  // Counted from 1 March so that the leap day ends the year.
  const std::int64_t z = days + 719'468;
  // Gregorian dates repeat every 400 years, or 146097 days. Division truncates towards zero, so a
  // negative z is shifted first to land in the era below it, and dayOfEra is never negative.
  const std::int64_t era = (z >= 0 ? z : z - 146'096) / 146'097;
  const std::int64_t dayOfEra = z - era * 146'097;
  // Takes out the leap days before dividing by 365, which leaves 0..399.
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // From March on, five months always make 153 days, so mp counts months with March as 0 and
  // February as 11.
  const std::int64_t mp = (5 * dayOfYear + 2) / 153;
  CivilDate date;
  date.day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
  date.month = int(mp < 10 ? mp + 3 : mp - 9);
  // January and February close the March year and so belong to the next calendar year.
  date.year = yearOfEra + era * 400 + (date.month <= 2 ? 1 : 0);
  return date;
}

// The inverse of CivilFromDays, with the same March years and eras. For 1 March 2000 era is 5 and
// dayOfEra 0, so 730485 - 719468 = 11017. The month must be 1..12; the day isn't checked.
std::int64_t DaysFromCivil(int year, int month, int day) {
  const int y = year - (month <= 2 ? 1 : 0);
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yearOfEra = y - era * 400;
  const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return std::int64_t(era) * 146'097 + dayOfEra - 719'468;
}

}  // namespace kit
