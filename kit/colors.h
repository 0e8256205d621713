#pragma once
// The 16 DOS colours by name, as TextColor, TextBackground and the colour
// texts number them, and the attribute byte a pair of them makes.

#include <cstdint>

namespace kit::color {

inline constexpr int kBlack = 0;
inline constexpr int kBlue = 1;
inline constexpr int kGreen = 2;
inline constexpr int kCyan = 3;
inline constexpr int kRed = 4;
inline constexpr int kMagenta = 5;
inline constexpr int kBrown = 6;
inline constexpr int kLightGrey = 7;
inline constexpr int kDarkGrey = 8;
inline constexpr int kLightBlue = 9;
inline constexpr int kLightGreen = 10;
inline constexpr int kLightCyan = 11;
inline constexpr int kLightRed = 12;
inline constexpr int kLightMagenta = 13;
inline constexpr int kYellow = 14;
inline constexpr int kWhite = 15;
// Added to a foreground for TextColor: the same colour, blinking.
inline constexpr int kBlink = 16;

// Foreground in the low four bits, background (0..7) above them.
constexpr std::uint8_t Attribute(int foreground, int background) {
  return static_cast<std::uint8_t>((background & 7) << 4 | (foreground & 15));
}

}  // namespace kit::color
