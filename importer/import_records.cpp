#include "importer/import_records.h"

#include "importer/bbs_sub_date.h"
#include "kit/keys.h"

namespace importer {

ImportNode NodeFromStored(const manager::UserRecord& stored) {
  ImportNode node;
  node.name = stored.Name();
  node.subDate = stored.SubDate();
  node.lastUpdate = stored.LastUpdate();
  node.userKey = stored.UserKey();
  node.security = stored.Security();
  node.attribute = stored.Attribute();
  return node;
}

ImportNode NodeFromBbsUser(const converter::BbsUser& user, kit::PackedDate today) {
  ImportNode node;
  node.name = user.Name();
  if (node.name.size() > kImportNameLength) node.name.resize(kImportNameLength);
  node.userKey = static_cast<kit::UserKey>(kit::EncodeNumber(kit::NewUserKey(node.name), 4));
  node.subDate = SubDateFromBbs(user.SubDate());
  node.lastUpdate = today;
  node.security = user.Security();
  node.attribute = user.Deleted() ? manager::kDeleteUser : manager::kNormalUpdate;
  return node;
}

manager::UserRecord RecordFromNode(const ImportNode& node) {
  manager::UserRecord record;
  record.SetName(node.name);
  record.SetSubDate(node.subDate);
  record.SetSecurity(node.security);
  record.SetAttribute(node.attribute);
  record.SetLastUpdate(node.lastUpdate);
  record.SetUserKey(node.userKey);
  return record;
}

}  // namespace importer
