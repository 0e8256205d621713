/*
 * Feeds the byte sequences of various terminals to the key decoder and compares the keys that come
 * out with the DOS convention: one value for a plain key, 0 and a code for an extended one. Most
 * tests hand a whole string to DecodeKeys, with a decoder of their own where it needs settings or
 * taught sequences. Two tests call Feed byte by byte instead, to see the state between bytes:
 * Pending tells that a sequence is unfinished, and Flush stands for the pause that ends it.
 */
#include "platform/console_keys.h"

#include <gtest/gtest.h>

#include <cctype>

#include "platform/console.h"

namespace platform {
namespace {

// Gives the two queue entries an extended key takes, in the order ReadKey hands them out: the 0
// first, then the code.
std::deque<int> Ext(int code) {
  return {0, code};
}

TEST(KeyDecoderTest, SequencesOfTheCommonTerminals) {
  // Modifiers are dropped, so Ctrl-Up reads as Up. An unknown but well-formed sequence must vanish
  // whole, or its tail would arrive as typed text; the 'a' put after it shows that decoding
  // resumes at the right byte. 4294967299 is 2^32 + 3, which a number wrapped to 32 bits would
  // turn into the 3 of Del. Where input ends early, an Esc with a letter counts as Alt, while an
  // Esc with '[' gives two keys.
  const struct {
    const char* from;
    // A std::string rather than a pointer, since one case holds a NUL byte and needs its length
    // given.
    std::string bytes;
    std::deque<int> keys;
  } cases[] = {
      {"xterm normal cursor", "\x1b[A", Ext(key::kUp)},
      {"xterm normal cursor", "\x1b[B", Ext(key::kDown)},
      {"xterm normal cursor", "\x1b[C", Ext(key::kRight)},
      {"xterm normal cursor", "\x1b[D", Ext(key::kLeft)},
      {"xterm application cursor", "\x1bOA", Ext(key::kUp)},
      {"xterm application cursor", "\x1bOD", Ext(key::kLeft)},
      {"xterm", "\x1b[H", Ext(key::kHome)},
      {"xterm", "\x1b[F", Ext(key::kEnd)},
      {"xterm application", "\x1bOH", Ext(key::kHome)},
      {"xterm application", "\x1bOF", Ext(key::kEnd)},
      {"tmux, screen, linux", "\x1b[1~", Ext(key::kHome)},
      {"tmux, screen, linux", "\x1b[4~", Ext(key::kEnd)},
      {"rxvt", "\x1b[7~", Ext(key::kHome)},
      {"rxvt", "\x1b[8~", Ext(key::kEnd)},
      {"all", "\x1b[2~", Ext(key::kIns)},
      {"all", "\x1b[3~", Ext(key::kDel)},
      {"all", "\x1b[5~", Ext(key::kPgUp)},
      {"all", "\x1b[6~", Ext(key::kPgDn)},
      {"xterm", "\x1bOP", Ext(key::kF1)},
      {"xterm", "\x1bOQ", Ext(key::kF2)},
      {"xterm", "\x1bOR", Ext(key::kF3)},
      {"xterm", "\x1bOS", Ext(key::kF4)},
      {"rxvt", "\x1b[11~", Ext(key::kF1)},
      {"rxvt", "\x1b[14~", Ext(key::kF4)},
      {"linux console", "\x1b[[A", Ext(key::kF1)},
      {"linux console", "\x1b[[E", Ext(key::kF5)},
      {"xterm", "\x1b[15~", Ext(key::kF5)},
      {"all", "\x1b[17~", Ext(key::kF6)},
      {"all", "\x1b[21~", Ext(key::kF10)},
      {"xterm with Ctrl", "\x1b[1;5A", Ext(key::kUp)},
      {"xterm with Shift", "\x1b[1;2P", Ext(key::kF1)},
      {"xterm with Ctrl", "\x1b[3;5~", Ext(key::kDel)},
      {"rxvt with Shift", "\x1b[2$", Ext(key::kIns)},
      {"rxvt with Ctrl", "\x1b[5^", Ext(key::kPgUp)},
      {"rxvt with Ctrl", "\x1bOa", Ext(key::kUp)},
      {"keypad", "\x1bOM", {key::kEnter}},
      {"keypad", "\x1bOq", {'1'}},
      {"Shift-Tab", "\x1b[Z", Ext(15)},
      {"Enter", "\r", {key::kEnter}},
      {"Enter as line feed", "\n", {key::kEnter}},
      {"Backspace as DEL", "\x7f", {key::kBackspace}},
      {"Backspace as ^H", "\b", {key::kBackspace}},
      {"Tab", "\t", {key::kTab}},
      {"Ctrl-C is a key", "\x03", {3}},
      {"lone Esc", "\x1b", {key::kEsc}},
      {"Alt and a letter", "\x1bx", Ext(45)},
      {"Alt and a capital", "\x1bX", Ext(45)},
      {"Alt and a digit",
       "\x1b"
       "0",
       Ext(129)},
      {"Alt and O, the rest never came", "\x1bO", Ext(24)},
      {"Esc then [, the rest never came", "\x1b[", {key::kEsc, '['}},
      {"Esc then a symbol", "\x1b;", {key::kEsc, ';'}},
      {"Esc then Enter", "\x1b\r", {key::kEsc, key::kEnter}},
      {"Esc Esc", "\x1b\x1b", {key::kEsc, key::kEsc}},
      {"Esc then an arrow", "\x1b\x1b[A", {key::kEsc, 0, key::kUp}},
      {"unknown sequence swallowed", "\x1b[99~a", {'a'}},
      {"unknown final swallowed", "\x1b[E", {}},
      {"number beyond 32 bits swallowed", "\x1b[4294967299~a", {'a'}},
      {"number beyond 64 bits swallowed", "\x1b[99999999999999999999~a", {'a'}},
      {"leading zeros are still the number", "\x1b[00000000000000000003~", Ext(key::kDel)},
      {"overlong sequence swallowed whole", "\x1b[" + std::string(40, '1') + ";5~a", {'a'}},
      {"overlong sequence cut short by Esc", "\x1b[" + std::string(40, '1') + "\x1b[A",
       Ext(key::kUp)},
      {"UTF-8 letter to code page 437", "\xc3\xa9", {0x82}},
      {"UTF-8 box drawing", "\xe2\x95\x90", {0xCD}},
      {"UTF-8 without a place in 437",
       "\xe2\x82\xac"
       "a",
       {'a'}},
      {"broken UTF-8",
       "\xc3"
       "a",
       {'a'}},
      {"stray continuation byte",
       "\xa9"
       "b",
       {'b'}},
      {"NUL dropped", std::string("\0a", 2), {'a'}},
      {"a burst of keys", "ab\x1b[Ac", {'a', 'b', 0, key::kUp, 'c'}},
  };
  for (const auto& c : cases) {
    // PrintToString escapes the control bytes, so a failing case does not send its own sequence to
    // the terminal.
    SCOPED_TRACE(testing::Message() << c.from << " " << testing::PrintToString(c.bytes));
    EXPECT_EQ(DecodeKeys(c.bytes), c.keys);
  }
}

// Alt and a letter or digit is what the DOS keyboard gave: 0 and the key's
// scan code, in the rows of the keyboard.
TEST(KeyDecoderTest, AltKeysAreTheScanCodesOfTheKeyboardRows) {
  const struct {
    std::string keys;
    int firstCode;
  } rows[] = {{"qwertyuiop", 16}, {"asdfghjkl", 30}, {"zxcvbnm", 44}, {"1234567890", 120}};
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < row.keys.size(); ++i) {
      // Codes run on along a row: 'x' is second in the row from 44 and gives 45, '0' is last in
      // the row from 120 and gives 129.
      const int code = row.firstCode + static_cast<int>(i);
      const char lower = row.keys[i];
      // toupper leaves digits as they are, so the digit row is simply tried twice.
      const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(lower)));
      EXPECT_EQ(DecodeKeys(std::string("\x1b") + lower), Ext(code)) << lower;
      EXPECT_EQ(DecodeKeys(std::string("\x1b") + upper), Ext(code)) << upper;
    }
  }
}

TEST(KeyDecoderTest, LatinOneLettersFromATerminalWithoutUtf8) {
  KeyDecoder decoder;
  decoder.SetEightBitInput(true);
  // In Latin-1 0xE9 is e acute and 0xC4 is A umlaut, which have places in code page 437; 0xA4, the
  // currency sign, has none and is dropped.
  EXPECT_EQ(DecodeKeys("\xe9\xc4\xa4"
                       "a",
                       decoder),
            (std::deque<int>{0x82, 0x8E, 'a'}));
  // Eight-bit input changes how high bytes are read; escape sequences must still work on the same
  // decoder.
  EXPECT_EQ(DecodeKeys("\x1b[A", decoder), Ext(key::kUp));
}

TEST(KeyDecoderTest, WaitsForTheRestOfASequence) {
  KeyDecoder decoder;
  std::deque<int> out;
  // The bytes so far could still become several keys, such as Home with "~" or F5 with "5~", so
  // nothing may come out yet.
  for (char c : std::string("\x1b[1")) decoder.Feed(static_cast<std::uint8_t>(c), out);
  EXPECT_TRUE(decoder.Pending());
  EXPECT_TRUE(out.empty());
  decoder.Feed('5', out);
  decoder.Feed('~', out);
  EXPECT_FALSE(decoder.Pending());
  EXPECT_EQ(out, Ext(key::kF5));
}

// An overlong sequence that stops halfway is forgotten at the pause; the next
// key is a key again.
TEST(KeyDecoderTest, APauseEndsAnOverlongSequence) {
  KeyDecoder decoder;
  std::deque<int> out;
  // Forty digits are more than the decoder keeps, yet it has to stay pending: the sequence has no
  // final byte so far.
  for (char c : "\x1b[" + std::string(40, '1')) decoder.Feed(static_cast<std::uint8_t>(c), out);
  EXPECT_TRUE(decoder.Pending());
  decoder.Flush(out);
  EXPECT_FALSE(decoder.Pending());
  decoder.Feed('5', out);
  // Had the flush left the decoder inside the sequence, this '5' would be swallowed as one more
  // digit of it.
  EXPECT_EQ(out, std::deque<int>{'5'});
}

TEST(KeyDecoderTest, TaughtSequencesAddToTheBuiltInOnes) {
  KeyDecoder decoder;
  // The key is given as its bare code; the decoder adds the leading 0 when the sequence arrives.
  decoder.AddSequence("\x1b[192z", key::kF9);
  decoder.AddSequence("\x1b[A", key::kF1);  // known: the built-in meaning stays
  // Accepting a plain letter here would make it impossible to type, so the call has no effect and
  // 'x' stays 'x'.
  decoder.AddSequence("x", key::kF2);       // not a sequence
  EXPECT_EQ(DecodeKeys("\x1b[192z", decoder), Ext(key::kF9));
  EXPECT_EQ(DecodeKeys("\x1b[A", decoder), Ext(key::kUp));
  EXPECT_EQ(DecodeKeys("x", decoder), std::deque<int>{'x'});
}

}  // namespace
}  // namespace platform
