/*
 * Checks single user.tab records, name.dat slots, dates and flags in memory, with no site laid
 * out. The record tests take bytes from the fixture's TabRecord, load them through RecordOf,
 * change a field and compare what BytesOf gives back with the fixture's bytes for the new values.
 * The fixture is thus the measure: a change to its layout changes what these tests demand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "converter/synchronet/name_dat.h"
#include "converter/synchronet/user_tab.h"
#include "converter/tests/synchronet_fixture.h"

namespace converter::testing {
namespace {

using synchronet::FieldWrite;
using synchronet::UserTabRecord;

// Takes the first kUserRecordSize bytes without looking at the length, so the string must hold at
// least that many.
UserTabRecord RecordOf(const std::string& bytes) {
  std::array<std::uint8_t, synchronet::kUserRecordSize> raw{};
  std::copy_n(bytes.begin(), raw.size(), raw.begin());
  return UserTabRecord(raw);
}

std::string BytesOf(const UserTabRecord& r) {
  return std::string(r.Bytes().begin(), r.Bytes().end());
}

// The alias, note and password are written longer than their fields allow, which the fixture does
// not prevent; reading cuts them to 25, 30 and 40 bytes. NAME is not given and reads as empty.
TEST(SynchronetUserTab, FieldsReadAtTheirPlacesAndCutToTheirLengths) {
  const UserFields fields = {
      {UserField::kId, "7"},
      {UserField::kAlias, "An Alias Of Thirty Letters Xy"},
      {UserField::kNote, std::string(35, 'n')},
      {UserField::kMisc, "41"},
      {UserField::kPass, std::string(45, 'P')},
      {UserField::kLevel, "60"},
      {UserField::kExpire, "20270105T235959Z"},
      {UserField::kReset, "last"},
  };
  const UserTabRecord r = RecordOf(TabRecord(fields));
  struct Case {
    UserField field;
    std::string value;
  } cases[] = {
      {UserField::kId, "7"},
      {UserField::kAlias, "An Alias Of Thirty Letter"},
      {UserField::kName, ""},
      {UserField::kNote, std::string(30, 'n')},
      {UserField::kPass, std::string(40, 'P')},
      {UserField::kExpire, "20270105T235959Z"},
      {UserField::kReset, "last"},
  };
  for (const Case& c : cases) EXPECT_EQ(r.Field(c.field), c.value) << FieldName(c.field);
  // The same kind of digits read two ways: MISC is hexadecimal, so 41 is 65, while LEVEL is
  // decimal.
  EXPECT_EQ(r.Misc(), 0x41u);
  EXPECT_EQ(r.Level(), 60);
}

// A change moves what follows by its change of length and nothing else:
// the result is the record written with the new value in the first place.
TEST(SynchronetUserTab, AChangedFieldKeepsEveryOtherByte) {
  UserFields fields = {
      {UserField::kAlias, "Bob Jones"}, {UserField::kComment, "odd \x01\xb3 bytes"},
      {UserField::kPass, "SECRET"},     {UserField::kLevel, "5"},
      {UserField::kExpire, ""},         {UserField::kReset, "r"},
  };
  // Values that grow, shrink, become empty or fill an empty field. LEVEL from 5 to 99 moves what
  // follows one byte on and uses up one TAB of the padding; an emptied PASS moves it six bytes
  // back and adds six.
  struct Case {
    UserField field;
    std::string value;
  } cases[] = {
      {UserField::kLevel, "99"},
      {UserField::kPass, ""},
      {UserField::kExpire, "20991231T235959Z"},
      {UserField::kAlias, "A"},
      {UserField::kReset, std::string(200, 'x')},
      {UserField::kId, "123"},
  };
  for (const Case& c : cases) {
    // A new record for each case, so that one change does not carry over into the next.
    UserTabRecord r = RecordOf(TabRecord(fields));
    ASSERT_EQ(r.SetField(c.field, c.value), FieldWrite::kWritten) << FieldName(c.field);
    UserFields expected = fields;
    expected[c.field] = c.value;
    EXPECT_EQ(BytesOf(r), TabRecord(expected)) << FieldName(c.field);
  }
}

// LEVEL shrinks from two digits to one, so the five bytes at 900 must move to 899 with the rest,
// and a TAB fills the place freed before the line feed.
TEST(SynchronetUserTab, BytesBehindTheLastFieldStayBehindIt) {
  std::string bytes = TabRecord({{UserField::kLevel, "10"}});
  bytes.replace(900, 5, "later");  // a field of a newer BBS, say
  UserTabRecord r = RecordOf(bytes);
  ASSERT_EQ(r.SetField(UserField::kLevel, "2"), FieldWrite::kWritten);
  std::string expected = TabRecord({{UserField::kLevel, "2"}});
  expected.replace(899, 5, "later");
  EXPECT_EQ(BytesOf(r), expected);
}

TEST(SynchronetUserTab, RefusesWhatWouldBreakTheRecordAndChangesNothing) {
  // 920 bytes of comment and 68 TABs take 988 of the 999 bytes before the line feed, which leaves
  // room for 11 more.
  const std::string full = TabRecord({{UserField::kComment, std::string(920, 'c')}});
  std::string noTabs(999, 'x');
  noTabs += '\n';
  // Ten fields, then bytes without a TAB to the end: what a change would pad
  // behind them would make them a field.
  std::string shortOfTabs = std::string(10, '\t') + std::string(989, 'j') + '\n';
  // Writing refuses what reading would cut: 26 bytes of alias and 41 of password are each one too
  // many. A TAB or line feed inside a value would end the field or the record early.
  struct Case {
    std::string record;
    UserField field;
    std::string value;
    FieldWrite result;
  } cases[] = {
      {TabRecord({}), UserField::kPass, "A\tB", FieldWrite::kBadCharacter},
      {TabRecord({}), UserField::kNote, "line\nbreak", FieldWrite::kBadCharacter},
      {TabRecord({}), UserField::kAlias, std::string(26, 'a'), FieldWrite::kTooLong},
      {TabRecord({}), UserField::kPass, std::string(41, 'a'), FieldWrite::kTooLong},
      {TabRecord({}), UserField::kHandle, "NINECHARS", FieldWrite::kTooLong},
      {full, UserField::kNetmail, std::string(20, 'm'), FieldWrite::kNoRoom},
      {noTabs, UserField::kLevel, "1", FieldWrite::kNoField},
      {shortOfTabs, UserField::kAlias, "", FieldWrite::kNoField},
  };
  for (const Case& c : cases) {
    UserTabRecord r = RecordOf(c.record);
    EXPECT_EQ(r.SetField(c.field, c.value), c.result) << FieldName(c.field);
    EXPECT_EQ(BytesOf(r), c.record);
  }
  // What still fits goes in up to the last byte.
  UserTabRecord r = RecordOf(full);
  // Exactly the 11 bytes left over: the padding is gone, and byte 998 is now the TAB that ends the
  // last field.
  EXPECT_EQ(r.SetField(UserField::kNetmail, std::string(11, 'm')), FieldWrite::kWritten);
  EXPECT_EQ(r.Bytes()[998], '\t');
  EXPECT_EQ(r.Bytes()[999], '\n');
}

// Starts from a default record, which must equal the fixture's empty one for the comparison of
// bytes to hold.
TEST(SynchronetUserTab, MiscIsLowerCaseHex) {
  UserTabRecord r;
  ASSERT_EQ(r.SetMisc(0xAB41), FieldWrite::kWritten);
  EXPECT_EQ(r.Field(UserField::kMisc), "ab41");
  EXPECT_EQ(r.Misc(), 0xab41u);
  EXPECT_EQ(BytesOf(r), TabRecord({{UserField::kMisc, "ab41"}}));
  // SetField does not check that MISC is a number, so the value goes in, and Misc() then gives 0
  // instead of failing.
  ASSERT_EQ(r.SetField(UserField::kMisc, "zz"), FieldWrite::kWritten);
  EXPECT_EQ(r.Misc(), 0u);
}

// Each pair is checked in both directions. Among them are a leap day in a year divisible by 100, a
// time past the range of a signed 32-bit count, and -1, which must become the last second of 1969.
TEST(SynchronetDates, WrittenAndReadInUtc) {
  struct Case {
    std::int64_t seconds;
    std::string text;
  } cases[] = {
      {0, "19700101T000000Z"},          {951782400, "20000229T000000Z"},
      {946684799, "19991231T235959Z"},  {1798761599, "20261231T235959Z"},
      {4102444800, "21000101T000000Z"}, {-1, "19691231T235959Z"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(synchronet::DateText(c.seconds), c.text);
    EXPECT_EQ(synchronet::ParseDate(c.text), c.seconds) << c.text;
  }
  // In turn: empty, no time, month 13, a letter in the day, minute 60 in hour 24, a blank for the
  // T, and no Z.
  for (const char* bad : {"", "20270105", "20271305T000000Z", "2027010xT000000Z",
                          "20270105T246000Z", "20270105 000000Z", "20270105T000000"}) {
    EXPECT_FALSE(synchronet::ParseDate(bad)) << bad;
  }
}

// The text has 26 places, one for each letter in alphabetical order, whatever the order or case
// given. Blanks in the input are skipped: "C A" puts A in place 0 and C in place 2.
TEST(SynchronetFlags, EachLetterAtItsOwnPlace) {
  struct Case {
    std::string letters;
    std::string flags;
  } cases[] = {
      {"AB", "AB" + std::string(24, ' ')},   {"ba", "AB" + std::string(24, ' ')},
      {"Z", std::string(25, ' ') + "Z"},     {"", std::string(26, ' ')},
      {"C A", "A C" + std::string(23, ' ')},
  };
  for (const Case& c : cases) EXPECT_EQ(synchronet::FlagsText(c.letters), c.flags) << c.letters;
  for (const char* bad : {"A1", "A-B", "\xc4"}) EXPECT_FALSE(synchronet::FlagsText(bad)) << bad;
}

// A name of 25 bytes fills its slot with no ETX behind it, so the reader must stop at the width
// too. A slot of nothing but ETX, without CR LF, reads as blank.
TEST(SynchronetNameDat, SlotsAndTheLoginsComparison) {
  EXPECT_EQ(synchronet::MakeSlot("Bob Jones"), [] {
    synchronet::NameSlot s{};
    const std::string bytes = NameSlotBytes("Bob Jones");
    std::copy(bytes.begin(), bytes.end(), s.begin());
    return s;
  }());
  struct Case {
    std::string slot;
    std::string name;
  } cases[] = {
      {NameSlotBytes("Bob Jones"), "Bob Jones"},
      {NameSlotBytes(""), ""},
      {NameSlotBytes(std::string(25, 'x')), std::string(25, 'x')},
      {std::string(27, '\x03'), ""},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> slot(c.slot.begin(), c.slot.end());
    EXPECT_EQ(synchronet::SlotName(slot), c.name);
  }
  // The key keeps letters, in upper case, and digits; blanks, underscores and punctuation drop
  // out, so names that differ only in those count as the same login.
  EXPECT_EQ(synchronet::LoginKey("bob_jones"), synchronet::LoginKey("Bob Jones"));
  EXPECT_EQ(synchronet::LoginKey("O'Neil, Jr. 2nd"), "ONEILJR2ND");
  EXPECT_NE(synchronet::LoginKey("Bob Jones"), synchronet::LoginKey("Bob Jone"));
  EXPECT_TRUE(synchronet::NameTooLong(std::string(26, 'a')));
  EXPECT_FALSE(synchronet::NameTooLong(std::string(25, 'a')));
  // ETX is the padding of a slot, so a name holding one could not be read back whole.
  for (const char* bad : {"a\tb", "a\nb", "a\rb", "a\x03"}) {
    EXPECT_TRUE(synchronet::NameHasBadByte(bad)) << bad;
  }
}

}  // namespace
}  // namespace converter::testing
