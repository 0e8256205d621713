#include "manager/user_database.h"

#include "kit/text_dates.h"
#include "manager/manager_state.h"
#include "manager/message_boxes.h"
#include "platform/io_error.h"
#include "platform/paths.h"
#include "platform/record_file.h"

namespace manager {
namespace {

UserRecord ReadNext() {
  UserRecord record;
  UserFile.Read(record.bytes());
  return record;
}

void Reopen() {
  if (!UserFile.Reset(kUserRecordSize))
    throw platform::IoError(platform::kFileNotFound, kUserFileName);
}

// The temporary file is complete and on the disk before it takes the place of
// the database.
void ReplaceUserFile(platform::RecordFile& temp) {
  temp.Sync();
  temp.Close();
  UserFile.Close();
  platform::ReplaceFile(temp.Name(), kUserFileName);
  Reopen();
}

}  // namespace

bool OpenUserFile() {
  UserFile.Assign(kUserFileName);
  if (UserFile.Reset(kUserRecordSize)) return true;
  if (platform::FileExists(kUserFileName)) return false;
  try {
    UserFile.Rewrite(kUserRecordSize);
    UserFile.Close();
  } catch (const platform::IoError&) {
    return false;
  }
  return UserFile.Reset(kUserRecordSize);
}

std::int64_t UserCount() {
  return UserFile.FileSize();
}

bool InsertUser(UserRecord user) {
  user.SetDecodedUserKey(user.UserKey());
  const std::string name = kit::UpperText(user.Name());
  UserFile.Seek(0);
  platform::RecordFile temp;
  temp.Assign(kInsertTempName);
  temp.Rewrite(kUserRecordSize);
  bool inserted = false;
  const std::int64_t count = UserFile.FileSize();
  for (std::int64_t n = 0; n < count; ++n) {
    const UserRecord record = ReadNext();
    const int order = CompareStoredName(record, name);
    if (order == 0) {
      ShowDuplicateName();
      temp.Close();
      temp.Erase();
      return false;
    }
    if (!inserted && order > 0) {
      temp.Write(user.bytes());
      inserted = true;
    }
    temp.Write(record.bytes());
  }
  if (!inserted) temp.Write(user.bytes());
  ReplaceUserFile(temp);
  return true;
}

void SaveUserRecord(UserRecord& record) {
  record.SetDecodedUserKey(record.UserKey());
  record.SetLastUpdate(StartDate);
  UserFile.Seek(UserFile.FilePos() - 1);
  UserFile.Write(record.bytes());
}

void DeleteMarkedUsers(MarkedSet& marked) {
  platform::RecordFile temp;
  temp.Assign(kDeleteTempName);
  temp.Rewrite(kUserRecordSize);
  UserFile.Seek(0);
  const std::int64_t count = UserFile.FileSize();
  for (std::int64_t n = 0; n < count; ++n) {
    const UserRecord record = ReadNext();
    // A number below the current record names nothing that is left to meet.
    while (!marked.empty() && marked.front() < n) marked.pop_front();
    if (!marked.empty() && marked.front() == n) {
      marked.pop_front();
      continue;
    }
    temp.Write(record.bytes());
  }
  ReplaceUserFile(temp);
}

}  // namespace manager
