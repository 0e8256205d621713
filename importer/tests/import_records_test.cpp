/*
 * Checks both ways into an ImportNode, from a stored record and from a BBS user, and the one way
 * out through RecordFromNode.
 */
#include "importer/import_records.h"

#include <gtest/gtest.h>

#include <string>

#include "import_fixture.h"
#include "kit/keys.h"

namespace importer {
namespace {

TEST(ImportRecords, StoredUserComesThroughUnchanged) {
  formats::UserRecord stored = testing::MakeStoredUser("Jon Doe%7%", 2345678, 500, 2);
  const formats::UserRecord written = RecordFromNode(NodeFromStored(stored));
  // Comparing all bytes also covers fields without a check of their own.
  EXPECT_EQ(written.bytes(), stored.bytes());
  EXPECT_EQ(written.DecodedKey(), 2345678);
}

TEST(ImportRecords, BbsUserBecomesANewTavoUser) {
  const formats::BbsUser bbs =
      testing::MakeBbsUser("Mary Jane Watson-Parker Smith", "07-04-96", 321, true);
  const ImportNode node = NodeFromBbsUser(bbs, 4711);
  // The name is cut after 25 characters, within the last word.
  EXPECT_EQ(node.name, "Mary Jane Watson-Parker S");
  EXPECT_EQ(node.subDate, kit::TextToDate("07-04-1996"));
  EXPECT_EQ(node.lastUpdate, 4711);
  EXPECT_EQ(node.security, 321);
  EXPECT_EQ(node.attribute, formats::kDeleteUser);
  // The node holds its key encoded, so it is decoded before the range check. The key is drawn anew
  // for each user, which leaves only its range to test.
  const kit::UserKey key =
      static_cast<kit::UserKey>(kit::DecodeNumber(static_cast<std::uint32_t>(node.userKey), 4));
  EXPECT_GE(key, 1000000);
  EXPECT_LE(key, 1999999);

  const formats::UserRecord record = RecordFromNode(node);
  EXPECT_EQ(record.DecodedKey(), key);
  EXPECT_EQ(record.Name(), node.name);
  EXPECT_EQ(record.LastUpdate(), 4711);
}

}  // namespace
}  // namespace importer
