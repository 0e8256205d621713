/*
 * Pins the mapping between code page 437 bytes and Unicode in both directions, and the fallbacks
 * for terminals that cannot show it. Chosen samples come first, then sweeps over whole byte ranges
 * that catch duplicates and control codes. The reverse lookup is tested by feeding the forward
 * one's glyphs back into it.
 */
#include "platform/console_cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace platform {
namespace {

TEST(Cp437Test, GlyphsOfTheBytesThatMatter) {
  const struct {
    std::uint8_t byte;
    char32_t glyph;
  } cases[] = {
      {0, U' '},         {1, U'\u263A'},    {7, U'\u2022'},    {13, U'\u266A'},   {27, U'\u2190'},
      {31, U'\u25BC'},   {'A', U'A'},       {127, U'\u2302'},  {0x82, U'\u00E9'}, {0x9E, U'\u20A7'},
      {0xB0, U'\u2591'}, {0xB1, U'\u2592'}, {0xB2, U'\u2593'}, {0xB3, U'\u2502'}, {0xB4, U'\u2524'},
      {0xC3, U'\u251C'}, {0xC4, U'\u2500'}, {0xC9, U'\u2554'}, {0xCD, U'\u2550'}, {0xBF, U'\u2510'},
      {0xDA, U'\u250C'}, {0xD9, U'\u2518'}, {0xC0, U'\u2514'}, {0xDB, U'\u2588'}, {0xE1, U'\u00DF'},
      {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
  };
  for (const auto& c : cases) EXPECT_EQ(cp437::ToUnicode(c.byte), c.glyph) << int(c.byte);
}

TEST(Cp437Test, EveryByteHasItsOwnPrintableGlyph) {
  std::set<char32_t> glyphs;
  // Byte 0 is left out because it shows as a space just like byte 32, so 256 bytes have 255
  // different glyphs.
  for (int b = 1; b < 256; ++b) {
    const char32_t g = cp437::ToUnicode(static_cast<std::uint8_t>(b));
    EXPECT_GE(g, 0x20u) << b << " would reach the terminal as a control byte";
    // 0x7F to 0x9F are DEL and the C1 controls; 0xA0, the glyph of byte 0xFF, is the first value
    // past them.
    EXPECT_FALSE(g >= 0x7F && g < 0xA0) << b;
    glyphs.insert(g);
  }
  EXPECT_EQ(glyphs.size(), 255u);
}

TEST(Cp437Test, TypedLettersFindTheirBytes) {
  for (int b = 128; b < 256; ++b) {
    EXPECT_EQ(cp437::FromUnicode(cp437::ToUnicode(static_cast<std::uint8_t>(b))), b);
  }
  EXPECT_EQ(cp437::FromUnicode(U'\u03B2'), 0xE1);  // beta typed for sharp s
  EXPECT_EQ(cp437::FromUnicode(U'\u263A'), -1);    // never a control byte
  EXPECT_EQ(cp437::FromUnicode(U'\u20AC'), -1);
  EXPECT_EQ(cp437::FromUnicode(U'a'), -1);
}

// Frames must not vanish where Unicode cannot be shown: every frame byte
// has a letter of the VT100 line-drawing set of the same shape.
TEST(Cp437Test, LineDrawingLettersOfFramesAndShades) {
  const struct {
    std::uint8_t byte;
    char letter;
  } cases[] = {
      {0xDA, 'l'}, {0xBF, 'k'}, {0xC0, 'm'}, {0xD9, 'j'}, {0xC4, 'q'}, {0xB3, 'x'}, {0xC9, 'l'},
      {0xBB, 'k'}, {0xC8, 'm'}, {0xBC, 'j'}, {0xCD, 'q'}, {0xBA, 'x'}, {0xB4, 'u'}, {0xC3, 't'},
      {0xC1, 'v'}, {0xC2, 'w'}, {0xC5, 'n'}, {0xCE, 'n'}, {0xB0, 'a'}, {0xB1, 'a'}, {0xB2, 'a'},
      {0xDB, '0'}, {0xDC, 0},   {'A', 0},    {0xAF, 0},   {0xFE, 0},
  };
  // Single and double frames share a letter, 0xDA and 0xC9 both giving 'l'; a 0 says the byte has
  // none.
  for (const auto& c : cases) EXPECT_EQ(cp437::LineDrawingLetter(c.byte), c.letter) << int(c.byte);
}

TEST(Cp437Test, Utf8AndStandIns) {
  // The literal is split because 'a' is a hex digit and would be read as part of the \xCD escape.
  EXPECT_EQ(cp437::ToUtf8("\xC9\xCD"
                          "a"),
            "\u2554\u2550a");
  EXPECT_EQ(cp437::AsciiStandIn(0x82), 'e');
  EXPECT_EQ(cp437::AsciiStandIn('Q'), 'Q');
  for (int b = 0; b < 256; ++b) {
    const char c = cp437::AsciiStandIn(static_cast<std::uint8_t>(b));
    EXPECT_TRUE(c >= 32 && c < 127) << b;
  }
}

}  // namespace
}  // namespace platform
