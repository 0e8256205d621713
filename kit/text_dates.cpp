#include "kit/text_dates.h"

#include <array>
#include <cstring>

#include "platform/system.h"

namespace kit {

bool EuropeanDates = true;

namespace {

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

int Digits(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

std::string Padded(int value, std::size_t width) {
  std::string s = std::to_string(value);
  if (s.size() < width) s.insert(0, width - s.size(), '0');
  return s;
}

std::string CanonicalText(int month, int day, int year) {
  return Padded(month, 2) + "-" + Padded(day, 2) + "-" + Padded(year, 4);
}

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
  for (std::size_t i = digits.size(); i > first; --i) reversed = reversed * 10 + digits[i - 1];
  return first > 0 ? reversed * 10 : reversed;
}

std::string DateToText(PackedDate d) {
  std::string r;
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
  return s.substr(3, 3) + s.substr(0, 3) + s.substr(6);
}

std::int32_t DateSortKey(PackedDate d) {
  std::string t = DateToText(d);
  return Digits(t.substr(6, 4) + t.substr(0, 2) + t.substr(3, 2));
}

PackedDate AddDays(PackedDate d, std::int16_t n) {
  std::string t = DateToText(d);
  int month = Digits(t.substr(0, 2)), day = Digits(t.substr(3, 2)), year = Digits(t.substr(6, 4));
  // Counting on from a date that does not exist would only invent one.
  if (month < 1 || month > 12 || day < 1 || day > MonthLength(month, year)) return d;
  for (int i = 0; i < n; ++i) {
    if (day != MonthLength(month, year)) {
      ++day;
      continue;
    }
    if (month == 12 && year == 9999) break;  // the last date four digits can hold
    day = 1;
    if (++month > 12) {
      month = 1;
      ++year;
    }
  }
  return TextToDate(CanonicalText(month, day, year));
}

PackedDate Today() {
  platform::DateTime now = platform::Now();
  return TextToDate(CanonicalText(now.month, now.day, now.year));
}

std::string UpperText(std::string_view text) {
  std::string s(text);
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

std::string StripSiteTag(std::string_view text) {
  std::string s(text);
  std::size_t percent = s.find('%');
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
  return n == 0 || std::memcmp(a, b, n) == 0;
}

std::int32_t TextToNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::size_t end = text.size();
  while (end > i && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  std::string_view digits = text.substr(i, end - i);
  if (!AllDigits(digits)) return 0;
  std::int64_t v = 0;
  for (char c : digits) {
    v = v * 10 + (c - '0');
    if (v > 2147483648LL) return 0;
  }
  if (negative) v = -v;
  if (v > 2147483647LL) return 0;
  return static_cast<std::int32_t>(v);
}

std::string DisplayDate(PackedDate d) {
  return SwapDateOrder(DateToText(d));
}

}  // namespace kit
