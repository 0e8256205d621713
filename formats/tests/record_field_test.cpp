/*
 * Checks the field types behind FORMATS_FIELD, which give a record its getters and setters over a
 * plain byte array. One test runs a table of setters, each on a fresh record, and compares all 16
 * bytes, so both the encoding and the untouched neighbours are covered. The other puts raw bytes
 * in place and reads them through the getters, including values that the setters would not write.
 */
#include "formats/record_field.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace formats {
namespace {

// A record of every kind of field, its bytes preset to 0xEE so that a setter
// touching a byte beside its field shows.
struct Probe {
  // Several fields share an offset, such as Word and Signed at 1 or Text and Cleared at 8. Setting
  // one changes what the other reads, so the setters are not tried together on one record.
  std::array<std::uint8_t, 16> bytes{};
  FORMATS_FIELD(Byte, U8, 0)
  FORMATS_FIELD(Word, U16, 1)
  FORMATS_FIELD(Signed, I16, 1)
  FORMATS_FIELD(Long, I32, 3)
  FORMATS_FIELD(On, Boolean, 7)
  FORMATS_FIELD(Text, LengthText<3>, 8)
  FORMATS_FIELD(Cleared, ClearedLengthText<3>, 8)
  FORMATS_FIELD(Zero, ZeroText<3>, 12)
  FORMATS_FIELD(Four, ByteArray<4>, 12)
};

// The same with its bytes behind an accessor, as UserRecord keeps them.
class HiddenProbe {
 public:
  std::array<std::uint8_t, 4>& bytes() { return bytes_; }
  const std::array<std::uint8_t, 4>& bytes() const { return bytes_; }
  FORMATS_FIELD(Last, U16, 2)

 private:
  std::array<std::uint8_t, 4> bytes_{};
};

struct SetCase {
  const char* what;
  std::function<void(Probe&)> set;
  std::vector<std::uint8_t> expected;  // all 16 bytes after the set
};

TEST(RecordField, SettersWriteTheirBytesAndNoOthers) {
  constexpr std::uint8_t E = 0xEE;
  // The room of LengthText<3> is 3 characters besides the length byte, so "abcdef" becomes 3, 'a',
  // 'b', 'c'. ZeroText<3> counts the terminator in its 3 bytes and keeps only "ab". In the I32
  // case, -0x01020304 is 0xFEFDFCFC in two's complement, stored from its low byte up.
  const std::vector<SetCase> cases = {
      {"U8",
       [](Probe& p) { p.SetByte(0x12); },
       {0x12, E, E, E, E, E, E, E, E, E, E, E, E, E, E, E}},
      {"U16 little-endian",
       [](Probe& p) { p.SetWord(0x1234); },
       {E, 0x34, 0x12, E, E, E, E, E, E, E, E, E, E, E, E, E}},
      {"I16 negative",
       [](Probe& p) { p.SetSigned(-2); },
       {E, 0xFE, 0xFF, E, E, E, E, E, E, E, E, E, E, E, E, E}},
      {"I32",
       [](Probe& p) { p.SetLong(-0x01020304); },
       {E, E, E, 0xFC, 0xFC, 0xFD, 0xFE, E, E, E, E, E, E, E, E, E}},
      {"Boolean",
       [](Probe& p) { p.SetOn(true); },
       {E, E, E, E, E, E, E, 1, E, E, E, E, E, E, E, E}},
      {"LengthText cut to its room, tail left",
       [](Probe& p) { p.SetText("abcdef"); },
       {E, E, E, E, E, E, E, E, 3, 'a', 'b', 'c', E, E, E, E}},
      {"LengthText shorter",
       [](Probe& p) { p.SetText("a"); },
       {E, E, E, E, E, E, E, E, 1, 'a', E, E, E, E, E, E}},
      {"ClearedLengthText zeroes its room behind the text",
       [](Probe& p) { p.SetCleared("a"); },
       {E, E, E, E, E, E, E, E, 1, 'a', 0, 0, E, E, E, E}},
      {"ClearedLengthText cut to its room",
       [](Probe& p) { p.SetCleared("abcdef"); },
       {E, E, E, E, E, E, E, E, 3, 'a', 'b', 'c', E, E, E, E}},
      {"ZeroText keeps its terminator and zeroes the field",
       [](Probe& p) { p.SetZero("abcdef"); },
       {E, E, E, E, E, E, E, E, E, E, E, E, 'a', 'b', 0, E}},
      {"ByteArray",
       [](Probe& p) {
         p.SetFour({1, 2, 3, 4});
       },
       {E, E, E, E, E, E, E, E, E, E, E, E, 1, 2, 3, 4}},
  };
  for (const SetCase& c : cases) {
    Probe p;
    p.bytes.fill(E);
    c.set(p);
    EXPECT_EQ(std::vector<std::uint8_t>(p.bytes.begin(), p.bytes.end()), c.expected) << c.what;
  }
}

TEST(RecordField, GettersReadWhatLiesThere) {
  Probe p;
  // Byte 8 claims a length of 9 where only 3 characters fit, and the getter must not read on into
  // byte 12. Zero stops at the 0 in byte 13, so the 'r' behind it shows only through Four.
  p.bytes = {0x80, 0xFF, 0x7F, 0x01, 0x00, 0x00, 0x80, 0x02, 9, 'x', 'y', 'z', 'q', 0, 'r', 0};
  EXPECT_EQ(p.Byte(), 0x80);
  EXPECT_EQ(p.Word(), 0x7FFF);
  EXPECT_EQ(p.Signed(), 0x7FFF);
  EXPECT_EQ(p.Long(), std::int32_t(0x80000001u));
  EXPECT_TRUE(p.On());         // any byte but 0
  EXPECT_EQ(p.Text(), "xyz");  // a length above the room reads as the room
  EXPECT_EQ(p.Cleared(), "xyz");
  EXPECT_EQ(p.Zero(), "q");
  EXPECT_EQ(p.Four(), (std::array<std::uint8_t, 4>{'q', 0, 'r', 0}));
  p.bytes[7] = 0;
  EXPECT_FALSE(p.On());

  EXPECT_EQ(Probe::LongField::Get(p.bytes), std::int32_t(0x80000001u));
  // In gives a view of the record's own bytes, not a copy: it starts at offset 3 and spans the 4
  // bytes of an I32.
  EXPECT_EQ(Probe::LongField::In(p.bytes).data(), p.bytes.data() + 3);
  EXPECT_EQ(Probe::LongField::In(p.bytes).size(), 4u);

  HiddenProbe h;
  // The field ends exactly at the end of the array, in bytes 2 and 3.
  h.SetLast(0xBEEF);
  EXPECT_EQ(h.bytes(), (std::array<std::uint8_t, 4>{0, 0, 0xEF, 0xBE}));
  EXPECT_EQ(h.Last(), 0xBEEF);
}

}  // namespace
}  // namespace formats
