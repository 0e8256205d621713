#pragma once
// Dates and small text operations shared by all programs. Texts are byte
// strings in code page 437, at most 255 bytes.

#include <cstdint>
#include <string>
#include <string_view>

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

}  // namespace kit
