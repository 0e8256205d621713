#pragma once
// Changes to USERS.TDB. The records stay in name order with unique names; an
// insert or a delete writes the whole new file beside the old one and swaps
// it in atomically, so an interruption leaves the old or the complete new
// database. The file is read and written record by record, never loaded.

#include <cstdint>
#include <forward_list>

#include "formats/user_record.h"

namespace manager {

inline constexpr char kInsertTempName[] = "Users.Tmp";
inline constexpr char kDeleteTempName[] = "~USERS.TMP";

// Opens UserFile, creating an empty USERS.TDB when there is none. False when
// the file can be neither opened nor created; an existing file that cannot be
// opened is never truncated.
bool OpenUserFile();

// Whole records in USERS.TDB; a partial record at the end does not count.
std::int64_t UserCount();

// `user` has its key decoded. Refuses a name already present (in any letter
// case) with the "Duplicate name" box and leaves the file as it was; the box
// gives the console window back as it was at the call.
bool InsertUser(UserRecord user);

// Overwrites the record read last from UserFile, on the disk when it returns.
// `record` comes with its key decoded and leaves with it encoded and
// LastUpdate = StartDate.
void SaveUserRecord(UserRecord& record);

// The marked record numbers, ascending, each once. Every number met is taken
// out of the list; numbers behind the last record stay.
using MarkedSet = std::forward_list<std::int32_t>;
void DeleteMarkedUsers(MarkedSet& marked);

}  // namespace manager
