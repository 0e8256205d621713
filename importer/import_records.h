#pragma once
// The records of the two input files as import nodes, and a node as the
// UserRecord of USERS.NEW.

#include "converter/bbs_user.h"
#include "importer/import_node.h"
#include "kit/text_dates.h"
#include "manager/user_record.h"

namespace importer {

// A user of USERS.TDB, taken over as he is stored: key still encoded, whole
// name (the database allows 35 characters and a site operator's tag lies at
// its end, so cutting it would lose users).
ImportNode NodeFromStored(const manager::UserRecord& stored);

// A BBS user as a new TAVO user: name cut to kImportNameLength characters, a
// fresh NewUserKey stored encoded, LastUpdate `today`, Attribute "Delete user"
// for a user the BBS marks deleted and "Normal update" for all others.
ImportNode NodeFromBbsUser(const converter::BbsUser& user, kit::PackedDate today);

// All 51 bytes zero apart from the node's fields.
manager::UserRecord RecordFromNode(const ImportNode& node);

}  // namespace importer
