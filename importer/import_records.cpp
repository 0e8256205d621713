/*
 * Converts user records between their bytes in the files and the importer's entries. The work is
 * done on ImportEntry; the functions that take or return an ImportNode only wrap it, so both forms
 * follow the same rules. A BBS record becomes an entry without a key first and gets its key in a
 * second step, while a stored record brings its key along. PutRecord turns an entry from either
 * source into output bytes.
 */
#include "importer/import_records.h"

#include <algorithm>

#include "importer/bbs_sub_date.h"
#include "kit/keys.h"
#include "platform/bytes.h"

namespace importer {

using formats::BbsUser;

namespace {

// Name leads the UserRecord; read in place it costs no allocation per user.
constexpr std::size_t kStoredNameOffset = 0;

using formats::BbsUser;

}  // namespace

ImportEntry EntryFromStored(std::span<const std::uint8_t, formats::kUserRecordSize> bytes) {
  using Stored = formats::UserRecord;
  ImportEntry entry;
  // The name is read directly into the entry's own array, which has room for kMaxNameLength
  // characters; PutRecord asserts that the two lengths are equal.
  entry.nameLength = static_cast<std::uint8_t>(platform::GetLengthTextInto(
      bytes, kStoredNameOffset, formats::kMaxNameLength, entry.name.data()));
  entry.lastUpdate = Stored::LastUpdateField::Get(bytes);
  entry.subDate = Stored::SubDateField::Get(bytes);
  entry.userKey = Stored::StoredKeyField::Get(bytes);
  entry.security = Stored::SecurityField::Get(bytes);
  entry.attribute = Stored::AttributeField::Get(bytes);
  return entry;
}

ImportEntry EntryFromBbsUser(std::span<const std::uint8_t, formats::kBbsUserSize> user,
                             kit::PackedDate today) {
  ImportEntry entry = EntryFromBbsUserWithoutKey(user, today);
  // The key is drawn from the name as already cut, so a caller that takes the two steps itself
  // must pass entry.Name() and not the full BBS name.
  entry.userKey = DrawStoredKey(entry.Name());
  return entry;
}

kit::UserKey DrawStoredKey(std::string_view name) {
  // The new key is encoded before it is stored, to match the keys read from USERS.TDB, which are
  // never decoded on the way through.
  return static_cast<kit::UserKey>(kit::EncodeNumber(kit::NewUserKey(name), 4));
}

ImportEntry EntryFromBbsUserWithoutKey(std::span<const std::uint8_t, formats::kBbsUserSize> user,
                                       kit::PackedDate today) {
  ImportEntry entry;
  char name[BbsUser::kNameMax];
  const std::size_t length =
      platform::GetLengthTextInto(user, BbsUser::kNameOffset, BbsUser::kNameMax, name);
  // A name of 30 characters is held as its first 25. The full length is lost here, so a caller
  // that wants to know of the cut must look at the record itself.
  entry.SetName({name, std::min(length, kImportNameLength)});
  char subDate[BbsUser::kSubDateMax];
  entry.subDate =
      SubDateFromBbs({subDate, platform::GetLengthTextInto(user, BbsUser::kSubDateOffset,
                                                           BbsUser::kSubDateMax, subDate)});
  entry.lastUpdate = today;
  entry.security = platform::GetU16(user, BbsUser::kSecurityOffset);
  // Only the lowest bit decides: an attribute byte of 5 means deleted, one of 4 does not.
  const bool deleted = (platform::GetU8(user, BbsUser::kAttributes1Offset) & 1) != 0;
  entry.attribute = deleted ? formats::kDeleteUser : formats::kNormalUpdate;
  return entry;
}

// Straight into the output block, every byte of the record written once: the
// name's room is copied whole, as the entry holds zeros behind the name,
// which is what a new record has there.
void PutRecord(const ImportEntry& entry, std::span<std::uint8_t, formats::kUserRecordSize> out) {
  using Stored = formats::UserRecord;
  // The fields must fill the record without a gap, because nothing here clears `out` first: a
  // length byte, 35 name characters, three numbers of 4 bytes, one of 2 and one of 1 make 51.
  static_assert(Stored::NameField::kOffset == 0 &&
                Stored::LastUpdateField::kOffset == 1 + formats::kMaxNameLength &&
                Stored::AttributeField::kOffset + 1 == formats::kUserRecordSize);
  static_assert(kHeldNameLength == formats::kMaxNameLength);
  out[0] = std::min<std::uint8_t>(entry.nameLength, formats::kMaxNameLength);
  // Copies the full width and not just nameLength characters, so that old bytes in a reused block
  // cannot remain behind a short name.
  std::copy_n(entry.name.begin(), formats::kMaxNameLength, out.begin() + 1);
  platform::PutI32(out, Stored::LastUpdateField::kOffset, entry.lastUpdate);
  platform::PutI32(out, Stored::SubDateField::kOffset, entry.subDate);
  platform::PutI32(out, Stored::StoredKeyField::kOffset, entry.userKey);
  platform::PutU16(out, Stored::SecurityField::kOffset, entry.security);
  platform::PutU8(out, Stored::AttributeField::kOffset, entry.attribute);
}

ImportNode NodeFromStored(const formats::UserRecord& stored) {
  return EntryFromStored(stored.bytes()).ToNode();
}

ImportNode NodeFromBbsUser(const formats::BbsUser& user, kit::PackedDate today) {
  return EntryFromBbsUser(user.bytes, today).ToNode();
}

formats::UserRecord RecordFromNode(const ImportNode& node) {
  formats::UserRecord record;
  PutRecord(ImportEntry::FromNode(node), record.bytes());
  return record;
}

}  // namespace importer
