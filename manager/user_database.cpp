#include "manager/user_database.h"

#include <algorithm>
#include <span>
#include <vector>

#include "kit/text_dates.h"
#include "manager/manager_state.h"
#include "manager/message_boxes.h"
#include "platform/io_error.h"
#include "platform/paths.h"
#include "platform/record_file.h"

namespace manager {
namespace {

// UserFile from its current position, read in blocks of whole records into
// one reused buffer: a rewrite of the database costs a few large reads, not a
// call per record.
class RecordBlocks {
 public:
  explicit RecordBlocks(std::int64_t count)
      : left_(count), bytes_(kRecordsPerBlock * kUserRecordSize) {}

  bool ReadNext() {
    first_ += static_cast<std::int64_t>(count_);
    count_ = static_cast<std::size_t>(std::min<std::int64_t>(left_, kRecordsPerBlock));
    if (count_ == 0) return false;
    UserFile.ReadBlock(Records(0, count_));
    left_ -= static_cast<std::int64_t>(count_);
    return true;
  }
  // Record number of the block's first record.
  std::int64_t First() const { return first_; }
  std::size_t Count() const { return count_; }
  const UserRecord& Record(std::size_t n) {
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(n * kUserRecordSize), kUserRecordSize,
                record_.bytes().begin());
    return record_;
  }
  // Records from .. to-1 of the block.
  std::span<std::uint8_t> Records(std::size_t from, std::size_t to) {
    return std::span<std::uint8_t>(bytes_).subspan(from * kUserRecordSize,
                                                   (to - from) * kUserRecordSize);
  }

 private:
  static constexpr std::size_t kRecordsPerBlock = 4096;
  std::int64_t left_;
  std::int64_t first_ = 0;
  std::size_t count_ = 0;
  std::vector<std::uint8_t> bytes_;
  UserRecord record_;
};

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
  UserFile.Seek(UserFile.FilePos() - 1);
  UserFile.Write(record.bytes());
  // The screen says "Record was updated" next; a run that is then ended by a
  // signal or a closed terminal never closes the file, so it goes to the disk now.
  UserFile.Sync();
}

void DeleteMarkedUsers(MarkedSet& marked) {
  platform::FileReplacement replacement(kDeleteTempName, kUserFileName, kUserRecordSize);
  platform::RecordFile& temp = replacement.File();
  UserFile.Seek(0);
  RecordBlocks blocks(UserFile.FileSize());
  while (blocks.ReadNext()) {
    std::size_t kept = 0;  // first record of the run still to be written
    for (std::size_t i = 0; i < blocks.Count(); ++i) {
      const std::int64_t n = blocks.First() + static_cast<std::int64_t>(i);
      // A number below the current record names nothing that is left to meet.
      while (!marked.empty() && marked.front() < n) marked.pop_front();
      if (!marked.empty() && marked.front() == n) {
        marked.pop_front();
        WriteRecords(temp, blocks.Records(kept, i));
        kept = i + 1;
      }
    }
    WriteRecords(temp, blocks.Records(kept, blocks.Count()));
  }
  ReplaceUserFile(replacement);
}

}  // namespace manager
