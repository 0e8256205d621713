/*
 * Pins down the 51-byte user record: where its fields lie, how damaged bytes read, and how names,
 * keys and site operator marks are judged. StoredUser builds records as they stand in the file,
 * and the name comparison and site operator tests read those back. The mark tests first check the
 * bare rule on keys and attributes, then its effect on whole records.
 */
#include "formats/user_record.h"

#include <gtest/gtest.h>

#include <vector>

#include "kit/keys.h"

namespace formats {
namespace {

// A record in file form (key encoded).
UserRecord StoredUser(const std::string& name, kit::UserKey key = 1234567) {
  UserRecord record;
  record.SetName(name);
  record.SetSecurity(10);
  // Attribute 1 is within the range a site operator mark needs, so tests using this helper vary
  // only the name and the key.
  record.SetAttribute(kNormalUpdate);
  // ReadSiteOperator decodes the key field before it looks for the mark, so the key must go in
  // encoded; SetStoredKey would leave it plain.
  record.EncodeKey(key);
  return record;
}

TEST(UserRecord, FieldsLieAtTheirOffsetsLittleEndian) {
  UserRecord r;
  r.SetName("Ann");
  // Each byte of these values is different, so a wrong byte order or offset shows: 0x01020304 must
  // put 0x04 at 36 and 0x01 at 39.
  r.SetLastUpdate(0x01020304);
  r.SetSubDate(0x05060708);
  r.SetStoredKey(0x090A0B0C);
  r.SetSecurity(0x0D0E);
  r.SetAttribute(5);
  const auto& b = r.bytes();
  EXPECT_EQ(b[0], 3);
  EXPECT_EQ(std::string(b.begin() + 1, b.begin() + 4), "Ann");
  EXPECT_EQ(b[36], 0x04);
  EXPECT_EQ(b[39], 0x01);
  EXPECT_EQ(b[40], 0x08);
  EXPECT_EQ(b[44], 0x0C);
  EXPECT_EQ(b[47], 0x09);
  EXPECT_EQ(b[48], 0x0E);
  EXPECT_EQ(b[49], 0x0D);
  EXPECT_EQ(b[50], 5);
}

TEST(UserRecord, FieldBytesInARecordSpanAreTheStoredFields) {
  UserRecord r;
  r.SetName("Ann");
  r.SetSubDate(0x05060708);
  r.SetStoredKey(0x090A0B0C);
  r.SetSecurity(0x0D0E);
  r.SetAttribute(5);
  // A view of r's own bytes, not a copy; r has to outlive it.
  const UserRecord::RecordSpan record(r.bytes());
  // std::span has no operator==, so the bytes are copied into a vector to be compared.
  const auto bytes = [](auto span) { return std::vector<std::uint8_t>(span.begin(), span.end()); };
  EXPECT_EQ(bytes(UserRecord::NameBytes(record)), (std::vector<std::uint8_t>{'A', 'n', 'n'}));
  EXPECT_EQ(bytes(UserRecord::SubDateField::In(record)),
            (std::vector<std::uint8_t>{0x08, 0x07, 0x06, 0x05}));
  EXPECT_EQ(bytes(UserRecord::StoredKeyField::In(record)),
            (std::vector<std::uint8_t>{0x0C, 0x0B, 0x0A, 0x09}));
  EXPECT_EQ(bytes(UserRecord::SecurityField::In(record)), (std::vector<std::uint8_t>{0x0E, 0x0D}));
  EXPECT_EQ(bytes(UserRecord::AttributeField::In(record)), (std::vector<std::uint8_t>{5}));
  EXPECT_EQ(UserRecord::SubDateField::Get(record), 0x05060708);
  EXPECT_EQ(UserRecord::SecurityField::Get(record), 0x0D0E);

  UserRecord::Bytes damaged{};
  damaged[0] = 200;
  // Without the limit the view would run past the name into LastUpdate and beyond the 51 bytes.
  EXPECT_EQ(UserRecord::NameBytes(damaged).size(), kMaxNameLength);
}

TEST(UserRecord, DamagedLengthAndAttributeReadSafely) {
  UserRecord::Bytes bytes{};
  bytes[0] = 200;
  for (std::size_t i = 1; i <= 35; ++i) bytes[i] = 'A';
  bytes[36] = 0x55;  // LastUpdate follows the name and must not leak into it
  bytes[50] = 9;
  const UserRecord r(bytes);
  EXPECT_EQ(r.Name(), std::string(35, 'A'));
  EXPECT_EQ(r.Attribute(), 9);
  // There are texts for 0 to 5 only; the attribute itself still reads as 9.
  EXPECT_EQ(UpdateActionText(9), "");
}

TEST(UserRecord, NewNameZeroesTheOldTail) {
  UserRecord r;
  r.SetName("Alexander Longname");
  r.SetName("Bo");
  // "Bo" fills bytes 0 to 2 with its length and letters, while the older name reached byte 18.
  for (std::size_t i = 3; i <= 35; ++i) EXPECT_EQ(r.bytes()[i], 0) << i;
  r.SetName(std::string(40, 'x'));
  EXPECT_EQ(r.Name().size(), 35u);
}

TEST(UserRecord, KeyIsStoredEncoded) {
  UserRecord r;
  r.EncodeKey(1345678);
  // StoredKey is signed and EncodeNumber's result is compared as unsigned, so the cast compares
  // the same 32 bits.
  EXPECT_EQ(static_cast<std::uint32_t>(r.StoredKey()), kit::EncodeNumber(1345678, 4));
  EXPECT_EQ(r.DecodedKey(), 1345678);
}

TEST(UserRecord, UpdateActionTexts) {
  EXPECT_EQ(UpdateActionText(0), "Do not update user inf");
  EXPECT_EQ(UpdateActionText(2), "Registered normal update");
  EXPECT_EQ(UpdateActionText(5), "Delete user");
}

TEST(UserRecord, NameOrderIgnoresLetterCaseOnly) {
  EXPECT_TRUE(SameName("Jon Doe", "JON DOE"));
  EXPECT_FALSE(SameName("Jon Doe", "Jon Doe%7%"));
  EXPECT_TRUE(NameSortsBefore("Ann Smith", "Ann Smith%12%"));
  // Without upper-casing, 'a' (0x61) would sort after 'B' (0x42).
  EXPECT_TRUE(NameSortsBefore("ann", "Bob"));
  EXPECT_TRUE(NameSortsBefore("Zed", "\x80ric"));  // bytes compare unsigned
}

TEST(UserRecord, StoredNameComparesUpperCasedWithoutCopying) {
  EXPECT_EQ(CompareStoredName(StoredUser("ann smith"), "ANN SMITH"), 0);
  EXPECT_LT(CompareStoredName(StoredUser("Ann"), "ANN SMITH"), 0);
  EXPECT_GT(CompareStoredName(StoredUser("Ann Smith%12%"), "ANN SMITH"), 0);
  EXPECT_GT(CompareStoredName(StoredUser("\x80ric"), "ZED"), 0);
  UserRecord::Bytes bytes{};
  bytes[0] = 99;
  for (std::size_t i = 1; i <= 35; ++i) bytes[i] = 'b';
  // The first byte of LastUpdate. If the length 99 were not held to 35, this would count as a 36th
  // letter and the names would differ.
  bytes[36] = 'b';
  EXPECT_EQ(CompareStoredName(UserRecord(bytes), std::string(35, 'B')), 0);
}

// The attribute is an int so that a failure message prints a number; a std::uint8_t would be
// printed as a character.
struct MarkCase {
  kit::UserKey key;
  int attribute;
  bool marked;
};

TEST(SiteOperator, MarkNeedsAttributeOneToThreeAndAKeyStartingWithTwo) {
  // Covers both ends of 2000000..2999999. 20000000 also starts with a two but divides to 20, and
  // -2345678 divides to -2, because integer division truncates towards zero.
  const MarkCase cases[] = {
      {2345678, 1, true},  {2345678, 2, true},  {2345678, 3, true},   {2345678, 0, false},
      {2345678, 4, false}, {2345678, 5, false}, {1345678, 1, false},  {3000000, 1, false},
      {2000000, 1, true},  {2999999, 1, true},  {20000000, 1, false}, {-2345678, 1, false},
  };
  for (const MarkCase& c : cases)
    EXPECT_EQ(HasSiteOperatorMark(c.key, static_cast<std::uint8_t>(c.attribute)), c.marked)
        << c.key << " " << c.attribute;
}

TEST(SiteOperator, StoredRecordReadsAsOperatorOnlyWithMarkAndCompleteTag) {
  const SiteOperatorView op = ReadSiteOperator(StoredUser("Ann%12%", 2345678));
  EXPECT_TRUE(op.siteOperator);
  EXPECT_EQ(op.userName, "Ann");
  EXPECT_EQ(op.site, 12);

  const SiteOperatorView noMark = ReadSiteOperator(StoredUser("Ann%12%", 1345678));
  EXPECT_FALSE(noMark.siteOperator);
  EXPECT_EQ(noMark.userName, "Ann%12%");

  // The mark and a "%" are enough to cut the name, but no second "%" follows within four
  // characters, so the tag is incomplete and the site stays 0.
  const SiteOperatorView broken = ReadSiteOperator(StoredUser("Ann%1234", 2345678));
  EXPECT_FALSE(broken.siteOperator);
  EXPECT_EQ(broken.userName, "Ann");
  EXPECT_EQ(broken.site, 0);

  const SiteOperatorView untagged = ReadSiteOperator(StoredUser("Ann", 2345678));
  EXPECT_FALSE(untagged.siteOperator);
  EXPECT_EQ(untagged.userName, "Ann");
}

TEST(SiteOperator, MarkKeepsTheDigitsAndThePasswords) {
  const kit::UserKey key = 1345678;
  const kit::UserKey marked = AddSysopMark(key);
  EXPECT_EQ(marked, 2345678);
  EXPECT_EQ(kit::BaseUserKey(marked), key);
}

TEST(SiteOperator, OrdinaryUserLosesAStrayMarkWhenRenewedOrDeleted) {
  EXPECT_EQ(DropStaleSysopMark(2345678, kRenewUser, false), 1345678);
  EXPECT_EQ(DropStaleSysopMark(2345678, kRegisteredRenewUser, false), 1345678);
  EXPECT_EQ(DropStaleSysopMark(2345678, kDeleteUser, false), 1345678);
  EXPECT_EQ(DropStaleSysopMark(2345678, kNormalUpdate, false), 2345678);
  EXPECT_EQ(DropStaleSysopMark(2345678, kRenewUser, true), 2345678);
  // No mark to take off: subtracting regardless would give 345678.
  EXPECT_EQ(DropStaleSysopMark(1345678, kDeleteUser, false), 1345678);
}

}  // namespace
}  // namespace formats
