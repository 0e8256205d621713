#include "formats/bbs_user.h"

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "kit/text_dates.h"

namespace formats {
namespace {

// The standard CRC-32 of "123456789" is 0xCBF43926, and its complement is 0x340BC6D9. Empty text
// leaves the register at its start value.
TEST(BbsCrc, IsTheCrc32RegisterWithoutTheFinalComplement) {
  EXPECT_EQ(BbsCrc("123456789"), 0x340BC6D9u);
  EXPECT_EQ(BbsCrc(""), 0xFFFFFFFFu);
}

// Against the CRC-32 register bit by bit, for texts of every length the
// checksum takes in steps of four bytes and one by one.
TEST(BbsCrc, AgreesWithTheBitwiseRegisterAtEveryLength) {
  std::string text;
  for (int length = 0; length <= 140; ++length) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : text) {
      crc ^= c;
      for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (0xEDB88320u ^ (crc >> 1)) : (crc >> 1);
    }
    EXPECT_EQ(BbsCrc(text), crc) << length;
    // The text grows only after the check, so the first round covers empty text. Steps of 37
    // modulo 256 vary the bytes and take them above 0x7F, where sign extension of a char would
    // change the checksum.
    text.push_back(char(length * 37 + 11));
  }
}

// The index's checksum of a name must be the one of the upper-cased name for
// every byte a name can hold, or known users would be added again.
TEST(BbsNameCrc, IsBbsCrcOfTheUpperCasedName) {
  std::string every;
  for (int c = 1; c < 256; ++c) every.push_back(char(c));
  for (const std::string& name :
       {std::string("John Smith"), std::string("mIxEd cAsE 123"), every, std::string()}) {
    EXPECT_EQ(BbsNameCrc(name), BbsCrc(kit::UpperText(name))) << name;
  }
}

// Names are taken eight bytes at a time: every length up to past a name's
// room, from every place in a text of all the bytes there are (the capitals
// of a to z only, never of the bytes 0x80 above them or of the neighbours of
// a and z).
TEST(BbsNameCrc, AgreesWithTheUpperCasedTextAtEveryLengthAndOffset) {
  std::string every;
  for (int c = 0; c < 256; ++c) every.push_back(char(c));
  every += "`az{@AZ[\xe1\xfa\xc1\xda";
  for (std::size_t from = 0; from < every.size(); ++from) {
    for (std::size_t length = 0; length <= 40 && from + length <= every.size(); ++length) {
      const std::string name = every.substr(from, length);
      ASSERT_EQ(BbsNameCrc(name), BbsCrc(kit::UpperText(name))) << from << " " << length;
      ASSERT_EQ(BbsNameCrc(std::span(reinterpret_cast<const std::uint8_t*>(name.data()), length)),
                BbsCrc(kit::UpperText(name)))
          << from << " " << length;
    }
  }
}

// Each accessor writes exactly its bytes, little-endian, at its offset.
TEST(BbsUser, FieldsLieAtTheirOffsets) {
  BbsUser u;
  u.SetName("Ann");
  u.SetAlias("Bo");
  u.SetPasswordCrc(0x11223344);
  u.SetAttributes1(0x81);
  u.SetAttributes2(0x42);
  u.SetFlags({1, 2, 3, 4});
  u.SetPending(-2);
  u.SetSecurity(0xA1B2);
  u.SetScreenLength(0x0102);
  u.SetGroup(0x0304);
  u.SetSubDate("03-01-01");
  u.SetLanguage(9);
  u.SetDateFormat(2);
  u.SetProtocol('Z');
  u.SetXIrecord(0x00030201);
  struct Bytes {
    std::size_t offset;
    std::vector<std::uint8_t> bytes;
  } expected[] = {
      {0, {3, 'A', 'n', 'n'}},
      {266, {2, 'B', 'o'}},
      {383, {0x44, 0x33, 0x22, 0x11}},
      {434, {0x81, 0x42, 1, 2, 3, 4}},
      {444, {0xFE, 0xFF, 0xFF, 0xFF}},
      {450, {0xB2, 0xA1}},
      {482, {0x02, 0x01, 0, 0x04, 0x03}},
      {905, {8, '0', '3', '-', '0', '1', '-', '0', '1'}},
      {915, {9, 2}},
      {957, {'Z'}},
      {962, {0x01, 0x02, 0x03, 0x00}},
  };
  std::size_t named = 0;
  for (const Bytes& e : expected) {
    for (std::size_t i = 0; i < e.bytes.size(); ++i) {
      EXPECT_EQ(u.bytes[e.offset + i], e.bytes[i]) << "offset " << e.offset + i;
    }
    named += e.bytes.size();
  }
  EXPECT_EQ(u.Name(), "Ann");
  EXPECT_EQ(u.Security(), 0xA1B2);
  EXPECT_EQ(u.SubDate(), "03-01-01");
  EXPECT_TRUE(u.Deleted());
  u.SetDeleted(false);
  EXPECT_EQ(u.Attributes1(), 0x80);
  // Bounds what the setters may have written outside the table. It is an upper limit, not an
  // equality, because some listed bytes are zero themselves, such as the last one of 0x00030201.
  std::size_t nonZero = 0;
  for (std::uint8_t b : u.bytes) nonZero += b != 0;
  EXPECT_LE(nonZero, named);
}

TEST(PbUser, FieldsLieAtTheirOffsetsAndTextsAreZeroTerminated) {
  PbUser u;
  // The fill makes stray writes show: 40 characters are cut to 35, the terminator lies at 35, and
  // byte 36 must still hold 0xEE.
  u.bytes.fill(0xEE);
  u.SetName(std::string(40, 'N'));
  u.SetPassword("SECRET1");
  u.SetLogLevel(3);
  u.SetExFlagsOn(0x80000001);
  u.SetExFlagsOff(0x01020304);
  u.SetAttributes3(0x80);
  EXPECT_EQ(u.Name(), std::string(35, 'N'));
  EXPECT_EQ(u.bytes[35], 0);
  EXPECT_EQ(u.bytes[36], 0xEE);
  EXPECT_EQ(u.Password(), "SECRET1");
  for (std::size_t i = 104 + 7; i < 120; ++i) EXPECT_EQ(u.bytes[i], 0) << i;
  EXPECT_EQ(u.bytes[120], 0xEE);
  EXPECT_EQ(u.bytes[135], 3);
  EXPECT_EQ(u.bytes[136], 0);
  EXPECT_EQ(u.bytes[164], 0x01);
  EXPECT_EQ(u.bytes[167], 0x80);
  EXPECT_EQ(u.bytes[168], 0x04);
  EXPECT_EQ(u.bytes[172], 0x80);
  EXPECT_EQ(u.bytes[173], 0xEE);
}

TEST(BbsIndexEntry, HoldsNameThenAliasChecksum) {
  BbsIndexEntry e;
  e.SetNameCrc(0x01020304);
  e.SetAliasCrc(0xA0B0C0D0);
  EXPECT_EQ(e.bytes, (std::array<std::uint8_t, 8>{4, 3, 2, 1, 0xD0, 0xC0, 0xB0, 0xA0}));
}

}  // namespace
}  // namespace formats
