#pragma once
// The constants that every program of an installation must share to read the
// others' files, and the deterministic core of the text scrambler. The build's
// release generator uses this core as well, so the texts compiled into the
// programs are scrambled exactly as the programs unscramble them.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kit {

// Added to the key digit (1..9) to form a scrambled text's first character.
inline constexpr int kScramblerOffset = 0x4D;
// Bits by which EncodeNumber rotates every byte of a number field.
inline constexpr int kFieldRotation = 3;

// EncodeNumber done on a field's stored bytes (little-endian, 1, 2 or 4 of
// them) giving the encoded field's bytes: at these widths the encoding
// reverses the byte order and rotates every byte right. For writers that
// encode a great many fields straight from one record into another.
template <std::size_t N>
constexpr void EncodeFieldBytes(std::span<const std::uint8_t, N> field,
                                std::span<std::uint8_t, N> out) {
  static_assert(N == 1 || N == 2 || N == 4, "number fields are 1, 2 or 4 bytes");
  for (std::size_t i = 0; i < N; ++i) {
    const std::uint8_t b = field[N - 1 - i];
    out[i] = static_cast<std::uint8_t>((b >> kFieldRotation) | (b << (8 - kFieldRotation)));
  }
}

// ScrambleText with the key digit chosen by the caller (1..9).
std::string ScrambleWithKey(std::string_view text, int key);

// The longest scrambled text: what one length byte can count.
inline constexpr std::size_t kMaxScrambledLength = 255;

// How many bytes a text of `length` characters scrambles to.
constexpr std::size_t ScrambledSize(std::size_t length) {
  return std::min(length, kMaxScrambledLength - 1) + 1;
}

// The same bytes straight into `out`, for writers of many texts that cannot
// afford a string each; returns their number. `out` needs room for
// min(text length + 1, 255) bytes (std::length_error otherwise).
std::size_t ScrambleWithKeyInto(std::string_view text, int key, std::span<std::uint8_t> out);
std::size_t ScrambleWithKeyInto(std::span<const std::uint8_t> text, int key,
                                std::span<std::uint8_t> out);
// The key digit (1..9) that ScrambleText draws for its next text, drawn now:
// writers that scramble elsewhere draw here, in the order of their texts.
int DrawScramblerKey();
// ScrambleText of the text's bytes into `out`: the key digit is drawn exactly
// as ScrambleText draws it, one draw per call.
std::size_t ScrambleTextInto(std::span<const std::uint8_t> text, std::span<std::uint8_t> out);

}  // namespace kit
