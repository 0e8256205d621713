#pragma once
// Record k of each of the five user files belongs to the same user and index
// entry k names record k. Files whose record counts differ have been damaged
// (a crash of the BBS, one file restored by hand): converting them would
// stop half-way at a record that is not there, or append a new user at
// another user's place. Such a base is refused before the first write.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "converter/user_files.h"

namespace converter {

// Empty when the five open files hold as many records each; otherwise the
// line that says which file holds how many (by host path) and that the base
// must be repaired first, and when the index alone is off, a second line
// that says how to rebuild it.
std::vector<std::string> BaseDamage(UserFiles& files);

// The converter finds a user's records through his index entry, so an entry
// that names another record would put one user's password and security into
// another user's record. Empty when entry i of USERSIDX.BBS carries the
// checksum of the name of record i of USERS.BBS for every i (the counts
// agree: BaseDamage first); otherwise the line that says how many do not and
// how to rebuild the index. Reads USERS.BBS once, front to back.
std::string IndexDamage(UserFiles& files);

// Every entry of an index, read at once.
std::vector<formats::BbsIndexEntry> ReadIndexEntries(platform::RecordFile& index);

// Each whole record of USERS.BBS in turn, in place in the scan's block, with
// its number from 0.
template <typename Each>
void ScanBbsUsers(platform::RecordFile& users, Each each) {
  users.Seek(0);
  platform::RecordScan scan(users, users.FileSize());
  for (auto record = scan.Next(); !record.empty(); record = scan.Next())
    each(scan.Number(), record);
}

// The entries of an index as USERS.BBS's records call for them: the name's
// checksum, and the alias's (the name's where the alias is empty).
formats::BbsIndexEntry IndexEntryOf(const formats::BbsUser& user);
// The same straight from a record's bytes in a scan's block.
formats::BbsIndexEntry IndexEntryOf(std::span<const std::uint8_t> record);

}  // namespace converter
