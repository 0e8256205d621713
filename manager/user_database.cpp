#include "manager/user_database.h"

#include <algorithm>
#include <span>

#include "kit/text_dates.h"
#include "manager/manager_state.h"
#include "manager/message_boxes.h"
#include "manager/record_blocks.h"
#include "platform/io_error.h"
#include "platform/paths.h"
#include "platform/record_file.h"

namespace manager {
namespace {

void WriteRecords(platform::RecordFile& file, std::span<const std::uint8_t> records) {
  if (!records.empty()) file.WriteBlock(records);
}

void Reopen() {
  if (!UserFile.Reset(kUserRecordSize))
    throw platform::IoError(platform::kFileNotFound, kUserFileName);
}

// The temporary file is complete and on the disk before it takes the place of
// the database.
void ReplaceUserFile(platform::FileReplacement& temp) {
  UserFile.Close();
  temp.Commit();
  Reopen();
}

}  // namespace

bool OpenUserFile() {
  UserFile.Assign(kUserFileName);
  if (UserFile.Reset(kUserRecordSize)) return true;
  // Only a free name is created: whatever else is there (a file that cannot be
  // opened, a directory, a FIFO, a dangling link) stays as it is.
  if (platform::GetEntryKind(kUserFileName) != platform::EntryKind::kNone) return false;
  try {
    UserFile.Rewrite(kUserRecordSize);
    UserFile.Close();
  } catch (const platform::IoError&) {
    return false;
  }
  return UserFile.Reset(kUserRecordSize);
}

void ReopenUserFile() {
  UserFile.Close();
  Reopen();
}

std::int64_t UserCount() {
  return UserFile.FileSize();
}

bool InsertUser(UserRecord user) {
  const platform::WindowCorners window = platform::CurrentWindow();
  user.SetDecodedUserKey(user.UserKey());
  const std::string name = kit::UpperText(user.Name());
  UserFile.Seek(0);
  platform::FileReplacement replacement(kInsertTempName, kUserFileName, kUserRecordSize);
  platform::RecordFile& temp = replacement.File();
  bool inserted = false;
  RecordBlocks blocks(UserFile.FileSize());
  while (blocks.ReadNext()) {
    std::size_t unwritten = 0;
    for (std::size_t n = 0; n < blocks.Count(); ++n) {
      const int order = CompareStoredName(blocks.Record(n), name);
      if (order == 0) {
        ShowDuplicateName(window);
        return false;
      }
      if (!inserted && order > 0) {
        WriteRecords(temp, blocks.Records(unwritten, n));
        temp.Write(user.bytes());
        inserted = true;
        unwritten = n;
      }
    }
    WriteRecords(temp, blocks.Records(unwritten, blocks.Count()));
  }
  if (!inserted) temp.Write(user.bytes());
  ReplaceUserFile(replacement);
  return true;
}

void SaveUserRecord(UserRecord& record) {
  record.SetDecodedUserKey(record.UserKey());
  record.SetLastUpdate(StartDate);
  const std::int64_t at = UserFile.FilePos() - 1;
  // The screen may have stood open for long, and another program may have
  // cut the file meanwhile: a write behind its end would fill the gap with
  // empty users.
  UserFile.Refresh();
  if (at >= UserFile.FileSize()) throw platform::IoError(platform::kDiskReadError, kUserFileName);
  UserFile.Seek(at);
  UserFile.Write(record.bytes());
  // The screen says "Record was updated" next; a run that is then ended by a
  // signal or a closed terminal never closes the file, so it goes to the disk now.
  UserFile.Sync();
}

void DeleteMarkedUsers(MarkedSet& marked) {
  platform::FileReplacement replacement(kDeleteTempName, kUserFileName, kUserRecordSize);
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
  ReplaceUserFile(replacement);
  marked.EraseBelow(count);
}

void UpdateMarkedUsers(const MarkedSet& marked, const GroupUpdate& update) {
  const std::int64_t position = UserFile.FilePos();
  platform::FileReplacement replacement(kDeleteTempName, kUserFileName, kUserRecordSize);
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
      if (update.subDate != 0) record.SetSubDate(update.subDate);
      if (update.security) record.SetSecurity(*update.security);
      if (update.attribute) record.SetAttribute(*update.attribute);
      std::ranges::copy(record.bytes(),
                        blocks.Bytes(static_cast<std::size_t>(*next - first)).begin());
    }
    WriteRecords(temp, blocks.Records(0, blocks.Count()));
  }
  ReplaceUserFile(replacement);
  UserFile.Seek(std::min(position, UserFile.FileSize()));
}

}  // namespace manager
