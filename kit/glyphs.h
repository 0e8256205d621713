#pragma once
// The code page 437 characters the screens are drawn with, by name, so that
// every frame and bar spells them alike.

#include <cstdint>
#include <initializer_list>
#include <string>

namespace kit::glyph {

// Blocks and shades.
inline constexpr std::uint8_t kLightShade = 176;   // ░
inline constexpr std::uint8_t kMediumShade = 177;  // ▒
inline constexpr std::uint8_t kDarkShade = 178;    // ▓
inline constexpr std::uint8_t kFullBlock = 219;    // █

// The single frame.
inline constexpr std::uint8_t kHorizontal = 196;     // ─
inline constexpr std::uint8_t kVertical = 179;       // │
inline constexpr std::uint8_t kTopLeft = 218;        // ┌
inline constexpr std::uint8_t kTopRight = 191;       // ┐
inline constexpr std::uint8_t kBottomLeft = 192;     // └
inline constexpr std::uint8_t kBottomRight = 217;    // ┘
inline constexpr std::uint8_t kVerticalLeft = 180;   // ┤, where a title opens in a frame
inline constexpr std::uint8_t kVerticalRight = 195;  // ├, where it closes

// The double frame.
inline constexpr std::uint8_t kDoubleHorizontal = 205;   // ═
inline constexpr std::uint8_t kDoubleVertical = 186;     // ║
inline constexpr std::uint8_t kDoubleTopLeft = 201;      // ╔
inline constexpr std::uint8_t kDoubleTopRight = 187;     // ╗
inline constexpr std::uint8_t kDoubleBottomLeft = 200;   // ╚
inline constexpr std::uint8_t kDoubleBottomRight = 188;  // ╝

// The glyphs as a text of CP437 bytes, for console output and files.
inline std::string Text(std::initializer_list<std::uint8_t> glyphs) {
  std::string text;
  for (std::uint8_t g : glyphs) text.push_back(static_cast<char>(g));
  return text;
}
inline std::string Text(std::size_t count, std::uint8_t glyph) {
  return std::string(count, static_cast<char>(glyph));
}

}  // namespace kit::glyph
