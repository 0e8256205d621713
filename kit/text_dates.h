#pragma once
// Dates and small text operations shared by all programs. Texts are byte
// strings in code page 437, at most 255 bytes.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/system.h"

namespace kit {

// Signed 32-bit: the eight digits of "MM-DD-YYYY" in reverse order; 0 = none.
using PackedDate = std::int32_t;

// Dates are shown and typed DD-MM-YYYY when set, MM-DD-YYYY otherwise.
extern bool EuropeanDates;

PackedDate TextToDate(std::string_view canonical);
std::string DateToText(PackedDate d);
std::string SwapDateOrder(std::string_view text);
std::int32_t DateSortKey(PackedDate d);
PackedDate AddDays(PackedDate d, std::int16_t n);
PackedDate Today();

std::string UpperText(std::string_view text);
std::string StripSiteTag(std::string_view text);
std::string CutAtBar(std::string_view text);
std::string NumberText(std::int32_t n);
bool SameBytes(const void* a, const void* b, std::uint16_t n);

// Text typed or read from a file as a decimal number: leading blanks skipped,
// an optional sign, digits. Anything that is not such a number reads as 0.
std::int32_t TextToNumber(std::string_view text);

// Display form of a stored date: DateToText then SwapDateOrder.
std::string DisplayDate(PackedDate d);

// The one family of date and time texts. Every program builds its dates here
// and nowhere else: in the order dates are kept (MM-DD-YYYY), in the display
// order, in ISO order for scripts, and in the words of the converter's log.

// `value` in decimal, zeros in front up to `width` characters.
void AppendDigits(std::string& out, std::int64_t value, int width);

// "MM-DD-YYYY", as TextToDate reads it.
std::string CanonicalDate(int month, int day, std::int64_t year);

// "YYYY-MM-DD" of the eight digits DateToText shows, appended without a test
// per digit: a list writes two a row, for up to a million rows.
void AppendIsoDate(std::string& out, PackedDate d);
// The same as a text of its own; empty for no date.
std::string IsoDate(PackedDate d);

// "HH:MM".
std::string ClockTime(int hour, int minute);

// Sunday = 0 .. Saturday = 6 (Gregorian calendar).
int DayOfWeek(int year, int month, int day);

// As the converter's log has it: "Tuesday, January 5th 2027, 06:31".
std::string LogMoment(const platform::DateTime& moment);

// The proleptic Gregorian calendar counted in days from 1 January 1970.
struct CivilDate {
  std::int64_t year = 1970;
  int month = 1, day = 1;
};
CivilDate CivilFromDays(std::int64_t days);
std::int64_t DaysFromCivil(int year, int month, int day);

// The date in the display order, then the time: "DD-MM-YYYY HH:MM".
std::string DisplayMoment(const platform::DateTime& moment);
std::string DisplayMoment(const CivilDate& date, int hour, int minute);

}  // namespace kit
