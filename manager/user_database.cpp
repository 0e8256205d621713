#include "manager/user_database.h"

#include <algorithm>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "kit/screen.h"
#include "kit/text_dates.h"
#include "manager/manager_state.h"
#include "manager/message_boxes.h"
#include "manager/record_blocks.h"
#include "manager/user_rules.h"
#include "platform/file_copy.h"
#include "platform/io_error.h"
#include "platform/paths.h"
#include "platform/record_file.h"
#include "platform/termination.h"

namespace manager {

using formats::CompareStoredName;
using formats::DropStaleSysopMark;
using formats::kUserDatabaseName;
using formats::kUserRecordSize;
using formats::ReadSiteOperator;
using formats::UserRecord;

namespace {

using Outcome = WriteOutcome;

void WriteRecords(platform::RecordFile& file, std::span<const std::uint8_t> records) {
  if (!records.empty()) file.WriteBlock(records);
}

void Reopen() {
  if (!UserFile.Reset(kUserRecordSize))
    throw platform::IoError(platform::kFileNotFound, kUserDatabaseName);
  UserFile.RenewIdentity();
}

// The temporary file is complete and on the disk before it takes the place of
// the database, and takes it only while the database is the file it was made
// from. The database it replaces is put in place as USERS.BAK first, on the
// disk.
Outcome ReplaceUserFile(platform::FileReplacement& temp) {
  UserFile.Close();
  if (!platform::IsStillTheFile(kUserDatabaseName, UserFile.KnownIdentity()))
    return Outcome::kChangedElsewhere;
  platform::KeptPrevious previous(kUserDatabaseName, kBackupName, kBackupTempName);
  // In place before the new database: a cut between the two leaves USERS.BAK
  // the database before this change, never the one before the last.
  previous.Keep();
  if (!temp.CommitOver(UserFile.KnownIdentity())) return Outcome::kChangedElsewhere;
  previous.MakePrivate();
  Reopen();
  return Outcome::kWritten;
}

// Called once the stop requests held back while the files were written may
// arrive again: the box waits for a key, and a SIGTERM must not wait for the
// administrator. What the other program put there stays as it is.
void StopIfChangedElsewhere(Outcome outcome) {
  if (outcome != Outcome::kChangedElsewhere) return;
  ShowDatabaseChanged();
  throw platform::IoError(platform::kDiskReadError, kUserDatabaseName);
}

struct Placed {
  Outcome outcome = Outcome::kWritten;
  std::int64_t number = 0;  // the user's record number in the new file
};

// The database written anew with `user` (key encoded) at his place in name
// order and without record `leaving` (-1 for none), whose place he leaves.
// A name that another record has already writes nothing.
Placed WritePlaced(const UserRecord& user, std::int64_t leaving) {
  const platform::DeferTermination whole;
  const std::string name = kit::UpperText(user.Name());
  const std::string bbsName = BbsName(user.Name());
  UserFile.Seek(0);
  platform::FileReplacement replacement(kInsertTempName, kUserDatabaseName, kUserRecordSize,
                                        platform::NewFileMode::kPrivate);
  platform::RecordFile& temp = replacement.File();
  std::int64_t written = 0;  // records before the user in the new file
  bool inserted = false;
  RecordBlocks blocks(UserFile.FileSize());
  while (blocks.ReadNext()) {
    std::size_t unwritten = 0;
    for (std::size_t i = 0; i < blocks.Count(); ++i) {
      if (blocks.First() + static_cast<std::int64_t>(i) == leaving) {
        WriteRecords(temp, blocks.Records(unwritten, i));
        unwritten = i + 1;
        continue;
      }
      const int order = CompareStoredName(blocks.Record(i), name);
      if (order == 0 || SameBbsName(blocks.Record(i), bbsName)) return {Outcome::kDuplicate};
      if (!inserted && order > 0) {
        WriteRecords(temp, blocks.Records(unwritten, i));
        temp.Write(user.bytes());
        inserted = true;
        unwritten = i;
      }
      if (!inserted) ++written;
    }
    WriteRecords(temp, blocks.Records(unwritten, blocks.Count()));
  }
  if (!inserted) temp.Write(user.bytes());
  return {ReplaceUserFile(replacement), written};
}

// The database written anew with `users` (key encoded, in name order) each
// at his place, in one pass over the file.
MergeResult WriteMerged(const std::vector<UserRecord>& users) {
  const platform::DeferTermination whole;
  std::vector<std::string> names;
  names.reserve(users.size());
  for (const UserRecord& user : users) names.push_back(kit::UpperText(user.Name()));
  // The same BBS name under another tag, or with a tag beside one without,
  // lies elsewhere in the order: it is looked up for each record.
  std::unordered_map<std::string, std::size_t> bbsNames;
  bool anyTagged = false;
  for (std::size_t n = 0; n < users.size(); ++n) {
    bbsNames.emplace(BbsName(users[n].Name()), n);
    anyTagged = anyTagged || names[n].find('%') != std::string::npos;
  }
  std::set<std::size_t> duplicates;
  const auto checkBbsName = [&](const UserRecord& record) {
    const auto bytes = UserRecord::NameBytes(UserRecord::RecordSpan(record.bytes()));
    const bool tagged = std::find(bytes.begin(), bytes.end(), '%') != bytes.end();
    if (!tagged && !anyTagged) return;
    const auto found = bbsNames.find(BbsName(record.Name()));
    if (found != bbsNames.end()) duplicates.insert(found->second);
  };
  UserFile.Seek(0);
  platform::FileReplacement replacement(kInsertTempName, kUserDatabaseName, kUserRecordSize,
                                        platform::NewFileMode::kPrivate);
  platform::RecordFile& temp = replacement.File();
  MergeResult result;
  std::size_t next = 0;  // the first new user not yet written
  RecordBlocks blocks(UserFile.FileSize());
  while (blocks.ReadNext()) {
    std::size_t unwritten = 0;
    for (std::size_t i = 0; i < blocks.Count(); ++i) {
      checkBbsName(blocks.Record(i));
      if (next >= users.size()) continue;
      int order = 0;
      while (next < users.size() &&
             (order = CompareStoredName(blocks.Record(i), names[next])) > 0) {
        WriteRecords(temp, blocks.Records(unwritten, i));
        unwritten = i;
        temp.Write(users[next++].bytes());
      }
      if (next < users.size() && order == 0) duplicates.insert(next++);
    }
    WriteRecords(temp, blocks.Records(unwritten, blocks.Count()));
  }
  for (; next < users.size(); ++next) temp.Write(users[next].bytes());
  if (!duplicates.empty()) {
    result.duplicates.assign(duplicates.begin(), duplicates.end());
    result.outcome = Outcome::kDuplicate;
    return result;
  }
  result.outcome = ReplaceUserFile(replacement);
  return result;
}

Outcome WriteWithoutMarked(MarkedSet& marked) {
  const platform::DeferTermination whole;
  platform::FileReplacement replacement(kDeleteTempName, kUserDatabaseName, kUserRecordSize,
                                        platform::NewFileMode::kPrivate);
  platform::RecordFile& temp = replacement.File();
  UserFile.Seek(0);
  const std::int64_t count = UserFile.FileSize();
  auto next = marked.begin();  // the first number not yet met
  RecordBlocks blocks(count);
  while (blocks.ReadNext()) {
    std::size_t kept = 0;  // first record of the run still to be written
    for (std::size_t i = 0; i < blocks.Count(); ++i) {
      const std::int64_t n = blocks.First() + static_cast<std::int64_t>(i);
      // A number below the current record names nothing that is left to meet.
      while (next != marked.end() && *next < n) ++next;
      if (next != marked.end() && *next == n) {
        ++next;
        WriteRecords(temp, blocks.Records(kept, i));
        kept = i + 1;
      }
    }
    WriteRecords(temp, blocks.Records(kept, blocks.Count()));
  }
  const Outcome outcome = ReplaceUserFile(replacement);
  if (outcome == Outcome::kWritten) marked.EraseBelow(count);
  return outcome;
}

void ApplyUpdate(UserRecord& record, const GroupUpdate& update) {
  const bool siteOperator = ReadSiteOperator(record).siteOperator;
  if (update.subDate != 0) record.SetSubDate(update.subDate);
  if (update.security) record.SetSecurity(*update.security);
  if (update.attribute) record.SetAttribute(*update.attribute);
  const kit::UserKey key = record.DecodedKey();
  const kit::UserKey written = DropStaleSysopMark(key, record.Attribute(), siteOperator);
  if (written != key) record.EncodeKey(written);
}

Outcome WriteUpdated(const MarkedSet& marked, const GroupUpdate& update) {
  const platform::DeferTermination whole;
  platform::FileReplacement replacement(kDeleteTempName, kUserDatabaseName, kUserRecordSize,
                                        platform::NewFileMode::kPrivate);
  platform::RecordFile& temp = replacement.File();
  UserFile.Seek(0);
  auto next = marked.begin();
  RecordBlocks blocks(UserFile.FileSize());
  while (blocks.ReadNext()) {
    const std::int64_t first = blocks.First();
    const std::int64_t end = first + static_cast<std::int64_t>(blocks.Count());
    while (next != marked.end() && *next < first) ++next;
    for (; next != marked.end() && *next < end; ++next) {
      UserRecord record(blocks.Record(static_cast<std::size_t>(*next - first)));
      ApplyUpdate(record, update);
      std::ranges::copy(record.bytes(),
                        blocks.Bytes(static_cast<std::size_t>(*next - first)).begin());
    }
    WriteRecords(temp, blocks.Records(0, blocks.Count()));
  }
  return ReplaceUserFile(replacement);
}

std::string NameOnFile(std::int64_t number) {
  UserRecord stored;
  UserFile.Seek(number);
  UserFile.Read(stored.bytes());
  return stored.Name();
}

}  // namespace

bool OpenUserFile() {
  UserFile.Assign(kUserDatabaseName);
  // Readers beside an administrator read while he saves a user in place.
  UserFile.SetLockedWrites(true);
  if (UserFile.Reset(kUserRecordSize)) {
    UserFile.RenewIdentity();
    return true;
  }
  // Only a free name is created: whatever else is there (a file that cannot be
  // opened, a directory, a FIFO, a dangling link) stays as it is.
  if (platform::GetEntryKind(kUserDatabaseName) != platform::EntryKind::kNone) return false;
  try {
    UserFile.Rewrite(kUserRecordSize, platform::kPrivateFileMode);
    UserFile.Close();
  } catch (const platform::IoError&) {
    return false;
  }
  if (!UserFile.Reset(kUserRecordSize)) return false;
  UserFile.RenewIdentity();
  return true;
}

void ReopenUserFile() {
  UserFile.Close();
  Reopen();
}

std::int64_t UserCount() {
  return UserFile.FileSize();
}

WriteOutcome PlaceNewUser(UserRecord user) {
  user.EncodeKey(user.StoredKey());
  return WritePlaced(user, -1).outcome;
}

bool InsertUser(UserRecord user) {
  const kit::Box window = kit::CurrentWindowBox();
  const Outcome outcome = PlaceNewUser(user);
  StopIfChangedElsewhere(outcome);
  if (outcome == Outcome::kDuplicate) {
    ShowDuplicateName(window);
    return false;
  }
  return true;
}

bool NameTakenByAnother(std::string_view name, std::int64_t own) {
  const std::int64_t position = UserFile.FilePos();
  const std::string wanted = kit::UpperText(name);
  const std::string bbsName = BbsName(name);
  UserFile.Seek(0);
  bool taken = false;
  RecordBlocks blocks(UserFile.FileSize());
  while (!taken && blocks.ReadNext()) {
    for (std::size_t i = 0; i < blocks.Count() && !taken; ++i) {
      taken = blocks.First() + static_cast<std::int64_t>(i) != own &&
              (CompareStoredName(blocks.Record(i), wanted) == 0 ||
               SameBbsName(blocks.Record(i), bbsName));
    }
  }
  UserFile.Seek(position);
  return taken;
}

SaveResult WriteUserRecord(UserRecord& record) {
  record.EncodeKey(record.StoredKey());
  record.SetLastUpdate(StartDate);
  const std::int64_t at = UserFile.FilePos() - 1;
  // The screen may have stood open for long, and another program may have
  // cut the file meanwhile: a write behind its end would fill the gap with
  // empty users.
  UserFile.Refresh();
  if (at >= UserFile.FileSize())
    throw platform::IoError(platform::kDiskReadError, kUserDatabaseName);
  if (NameOnFile(at) != record.Name()) {
    // A site tag put on or taken off: the name belongs elsewhere in the order.
    const Placed placed = WritePlaced(record, at);
    if (placed.outcome == Outcome::kDuplicate) UserFile.Seek(at + 1);
    if (placed.outcome != Outcome::kWritten) return {placed.outcome, at};
    UserFile.Seek(placed.number + 1);
    return {Outcome::kWritten, placed.number};
  }
  // Written through the open file, a save after `mv USERS.NEW USERS.TDB`
  // would land in the file that was moved away, and vanish with it.
  if (!platform::IsStillTheFile(kUserDatabaseName, UserFile.KnownIdentity())) {
    return {Outcome::kChangedElsewhere, at};
  }
  UserFile.Seek(at);
  UserFile.Write(record.bytes());
  // The screen says "Record was updated" next; a run that is then ended by a
  // signal or a closed terminal never closes the file, so it goes to the disk now.
  UserFile.Sync();
  UserFile.RenewIdentity();
  return {Outcome::kWritten, at};
}

std::optional<std::int64_t> SaveUserRecord(UserRecord& record) {
  const kit::Box window = kit::CurrentWindowBox();
  const SaveResult saved = WriteUserRecord(record);
  StopIfChangedElsewhere(saved.outcome);
  if (saved.outcome == Outcome::kDuplicate) {
    ShowDuplicateName(window);
    return std::nullopt;
  }
  return saved.number;
}

void DeleteMarkedUsers(MarkedSet& marked) {
  StopIfChangedElsewhere(WriteWithoutMarked(marked));
}

WriteOutcome RemoveMarkedUsers(MarkedSet& marked) {
  return WriteWithoutMarked(marked);
}

MergeResult InsertUsers(const std::vector<UserRecord>& users) {
  std::vector<UserRecord> encoded = users;
  for (UserRecord& user : encoded) user.EncodeKey(user.StoredKey());
  return WriteMerged(encoded);
}

std::int64_t FirstAtOrAfter(std::string_view upperName) {
  std::int64_t low = 0;
  std::int64_t high = UserFile.FileSize();
  UserRecord record;
  while (low < high) {
    const std::int64_t middle = low + (high - low) / 2;
    UserFile.Seek(middle);
    UserFile.Read(record.bytes());
    if (CompareStoredName(record, upperName) < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

std::optional<std::int64_t> FindUser(std::string_view name) {
  const std::string wanted = kit::UpperText(name);
  const std::int64_t at = FirstAtOrAfter(wanted);
  if (at >= UserFile.FileSize()) return std::nullopt;
  UserRecord record;
  UserFile.Seek(at);
  UserFile.Read(record.bytes());
  if (CompareStoredName(record, wanted) != 0) return std::nullopt;
  return at;
}

void UpdateMarkedUsers(const MarkedSet& marked, const GroupUpdate& update) {
  const std::int64_t position = UserFile.FilePos();
  StopIfChangedElsewhere(WriteUpdated(marked, update));
  UserFile.Seek(std::min(position, UserFile.FileSize()));
}

}  // namespace manager
