#pragma once
// The constants that every program of an installation must share to read the
// others' files, and the deterministic core of the text scrambler. The build's
// release generator uses this core as well, so the texts compiled into the
// programs are scrambled exactly as the programs unscramble them.

#include <cstdint>
#include <string>
#include <string_view>

namespace kit {

// Added to the key digit (1..9) to form a scrambled text's first character.
inline constexpr int kScramblerOffset = 0x4D;
// Bits by which EncodeNumber rotates every byte of a number field.
inline constexpr int kFieldRotation = 3;

// ScrambleText with the key digit chosen by the caller (1..9).
std::string ScrambleWithKey(std::string_view text, int key);

}  // namespace kit
