/*
 * Turns the raw bytes of a stored or BBS user into an ImportEntry, and an entry back into the
 * bytes of a UserRecord. The functions on ImportNode are thin wrappers that go through the entry
 * forms, so each field is converted in one place only. The key is held encoded throughout: it is
 * encoded once for a BBS user and otherwise passed on as it is.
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
  formats::UserRecord stored;
  std::copy(bytes.begin(), bytes.end(), stored.bytes().begin());
  ImportEntry entry;
  // Written straight into the entry's array without SetName; the array starts out zeroed by its
  // initializer.
  entry.nameLength = static_cast<std::uint8_t>(platform::GetLengthTextInto(
      stored.bytes(), kStoredNameOffset, formats::kMaxNameLength, entry.name.data()));
  entry.lastUpdate = stored.LastUpdate();
  entry.subDate = stored.SubDate();
  entry.userKey = stored.StoredKey();
  entry.security = stored.Security();
  entry.attribute = stored.Attribute();
  return entry;
}

ImportEntry EntryFromBbsUser(std::span<const std::uint8_t, formats::kBbsUserSize> user,
                             kit::PackedDate today) {
  ImportEntry entry;
  char name[BbsUser::kNameMax];
  const std::size_t length =
      platform::GetLengthTextInto(user, BbsUser::kNameOffset, BbsUser::kNameMax, name);
  // The name has to be set before the key is made, since NewUserKey gets the cut name: 30
  // characters in the BBS become 25 here.
  entry.SetName({name, std::min(length, kImportNameLength)});
  entry.userKey = static_cast<kit::UserKey>(kit::EncodeNumber(kit::NewUserKey(entry.Name()), 4));
  char subDate[BbsUser::kSubDateMax];
  entry.subDate =
      SubDateFromBbs({subDate, platform::GetLengthTextInto(user, BbsUser::kSubDateOffset,
                                                           BbsUser::kSubDateMax, subDate)});
  entry.lastUpdate = today;
  entry.security = platform::GetU16(user, BbsUser::kSecurityOffset);
  // Only the lowest bit counts: 0x03 is a deleted user, 0x02 is not.
  const bool deleted = (platform::GetU8(user, BbsUser::kAttributes1Offset) & 1) != 0;
  entry.attribute = deleted ? formats::kDeleteUser : formats::kNormalUpdate;
  return entry;
}

// The record is built apart and copied whole, so nothing that was in `out` before survives.
void PutRecord(const ImportEntry& entry, std::span<std::uint8_t, formats::kUserRecordSize> out) {
  formats::UserRecord record;
  record.SetName(entry.Name());
  record.SetSubDate(entry.subDate);
  record.SetSecurity(entry.security);
  record.SetAttribute(entry.attribute);
  record.SetLastUpdate(entry.lastUpdate);
  record.SetStoredKey(entry.userKey);
  std::copy(record.bytes().begin(), record.bytes().end(), out.begin());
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
