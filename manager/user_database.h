#pragma once
// Changes to USERS.TDB. The records stay in name order with unique names; an
// insert, a delete or a group update writes the whole new file beside the old
// one and swaps it in atomically, so an interruption leaves the old or the
// complete new database. The file is read and written record by record, never
// loaded.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "formats/user_record.h"
#include "manager/marked_set.h"

namespace manager {

inline constexpr char kInsertTempName[] = "Users.Tmp";
inline constexpr char kDeleteTempName[] = "~USERS.TMP";
// The USERS.TDB that the last insert, group delete or group update replaced,
// mode 600 (it holds every user's key): `mv USERS.BAK USERS.TDB` takes the
// change back.
inline constexpr char kBackupName[] = "USERS.BAK";
inline constexpr char kBackupTempName[] = "~USERS.BAK";

// Every replacement below, and a save in place, goes only into the USERS.TDB
// that this run last opened or wrote; when another program has put a file of its own in its
// place or written to it, nothing is written, the box "USERS.TDB was changed
// by another program; nothing written" waits for a key, and the run ends with
// the read error. While one is written, a request to end the program waits
// until the file is whole again.

// What a change of USERS.TDB came to. The screens show a box for each
// refusal; the command-line verbs say it in one line.
enum class WriteOutcome {
  kWritten,
  kDuplicate,         // a name another user has; nothing written
  kChangedElsewhere,  // another program put its own file there; nothing written
};

// Opens UserFile, creating an empty USERS.TDB when there is none. False when
// the file can be neither opened nor created; an existing file that cannot be
// opened is never truncated.
bool OpenUserFile();

// UserFile closed and opened again at its start: the file as it now stands
// on the disk, even when another program has put a new one in its place.
void ReopenUserFile();

// Whole records in USERS.TDB; a partial record at the end does not count.
std::int64_t UserCount();

// `user` has its key decoded. Refuses a name already present (in any letter
// case, and with or without a site tag: at the sites an operator and an
// ordinary user of one name would be one BBS user) with the "Duplicate name" box and leaves the
// file as it was; the box gives the console window back as it was at the call.
bool InsertUser(formats::UserRecord user);
// The same without a box: what happened is the result, and a database
// changed elsewhere is left as it is.
WriteOutcome PlaceNewUser(formats::UserRecord user);

// Many new users in one replacement: `users` (keys decoded) in name order
// with unique names. All or nothing: when any of them has a name already on
// file, nothing is written and `duplicates` holds their places in `users`.
struct MergeResult {
  WriteOutcome outcome = WriteOutcome::kWritten;
  std::vector<std::size_t> duplicates;
};
MergeResult InsertUsers(const std::vector<formats::UserRecord>& users);

// The record number of the user whose Name is `name` in any letter case, by
// halving: the file is kept in name order. UserFile's position is left
// anywhere.
std::optional<std::int64_t> FindUser(std::string_view name);
// The first record whose Name, upper-cased, does not sort before `upperName`;
// UserCount() when there is none.
std::int64_t FirstAtOrAfter(std::string_view upperName);

// Whether a record other than number `own` has the name, in any letter case.
// UserFile stands where it stood.
bool NameTakenByAnother(std::string_view name, std::int64_t own);

// Writes the record read last from UserFile, on the disk when it returns.
// `record` comes with its key decoded and leaves with it encoded and
// LastUpdate = StartDate. With the Name on file it overwrites that record in
// place; with another Name (a site tag put on or taken off) the record moves
// to its place in name order, the whole file replaced as by an insert, and a
// name another user has is refused with the "Duplicate name" box, nothing
// written. Gives the record's number in the file as it now is, UserFile
// standing just behind it; nothing when refused, UserFile standing where it
// stood.
std::optional<std::int64_t> SaveUserRecord(formats::UserRecord& record);
// The same without a box: a duplicate or a database changed elsewhere is the
// outcome, and `number` the record's number when written.
struct SaveResult {
  WriteOutcome outcome = WriteOutcome::kWritten;
  std::int64_t number = 0;
};
SaveResult WriteUserRecord(formats::UserRecord& record);

// Every marked user is taken out of the file, and his number out of the
// set; numbers behind the last record stay.
void DeleteMarkedUsers(MarkedSet& marked);
// The same without a box.
WriteOutcome RemoveMarkedUsers(MarkedSet& marked);

// What a group update gives every marked user; the rest of each record, its
// LastUpdate included, stays as it is, and so does the key, but for the sysop
// mark an ordinary user loses with Attribute 3 to 5 (DropStaleSysopMark).
struct GroupUpdate {
  kit::PackedDate subDate = 0;  // 0 leaves SubDate alone
  std::optional<std::uint16_t> security;
  std::optional<std::uint8_t> attribute;
};
// All marked users or none: the changed database is written beside the old
// one and swapped in, as an insert is. UserFile stands where it stood.
void UpdateMarkedUsers(const MarkedSet& marked, const GroupUpdate& update);

}  // namespace manager
