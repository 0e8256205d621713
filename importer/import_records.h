#pragma once
// The records of the two input files as import nodes, and a node as the
// UserRecord of USERS.NEW.

#include <cstdint>
#include <span>
#include <string_view>

#include "formats/bbs_user.h"
#include "formats/user_record.h"
#include "importer/import_node.h"
#include "kit/text_dates.h"

namespace importer {

// A user of USERS.TDB, taken over as he is stored: key still encoded, whole
// name (the database allows 35 characters and a site operator's tag lies at
// its end, so cutting it would lose users).
ImportNode NodeFromStored(const formats::UserRecord& stored);

// A BBS user as a new TAVO user: name cut to kImportNameLength characters, a
// fresh NewUserKey stored encoded, LastUpdate `today`, Attribute "Delete user"
// for a user the BBS marks deleted and "Normal update" for all others.
ImportNode NodeFromBbsUser(const formats::BbsUser& user, kit::PackedDate today);

// All 51 bytes zero apart from the node's fields.
formats::UserRecord RecordFromNode(const ImportNode& node);

// The same three, straight from and into the bytes of the files' records, for
// the import itself: no record is copied and nothing allocated per user.
ImportEntry EntryFromStored(std::span<const std::uint8_t, formats::kUserRecordSize> stored);
ImportEntry EntryFromBbsUser(std::span<const std::uint8_t, formats::kBbsUserSize> user,
                             kit::PackedDate today);
// EntryFromBbsUser in its two steps, for a file read by two threads: the
// entry with its key left 0, and the key, drawn (as every key) from the one
// random sequence of the run, in the order of the file.
ImportEntry EntryFromBbsUserWithoutKey(std::span<const std::uint8_t, formats::kBbsUserSize> user,
                                       kit::PackedDate today);
kit::UserKey DrawStoredKey(std::string_view name);
void PutRecord(const ImportEntry& entry, std::span<std::uint8_t, formats::kUserRecordSize> out);

}  // namespace importer
