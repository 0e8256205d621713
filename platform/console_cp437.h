#pragma once
// Code page 437 at the terminal boundary: every byte has a glyph (the control
// bytes included, as the PC's character generator drew them), and typed
// Unicode letters find their way back to the byte the programs store.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::cp437 {

// The glyph of a byte; byte 0 draws as a blank.
char32_t ToUnicode(std::uint8_t byte);
// The byte whose glyph is the letter, or -1. Only bytes 128..255 are given
// back, so a typed character never turns into a control byte.
int FromUnicode(char32_t letter);

void AppendUtf8(std::string& out, char32_t letter);
std::string ToUtf8(std::string_view bytes);

// For terminals that cannot show Unicode: the letter of the VT100
// line-drawing set that stands for a frame, shade or block byte (the single
// and double lines share one set), or 0 for any other byte ...
char LineDrawingLetter(std::uint8_t byte);
// ... which is drawn as a plain-ASCII stand-in.
char AsciiStandIn(std::uint8_t byte);

}  // namespace platform::cp437
