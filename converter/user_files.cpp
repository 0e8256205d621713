#include "converter/user_files.h"

#include <algorithm>
#include <array>
#include <exception>

#include "converter/dos_names.h"
#include "platform/io_error.h"

namespace converter {

using formats::BbsIndexEntry;
using formats::BbsUser;
using formats::kBbsLastReadSize;
using formats::kBbsUserXiSize;
using formats::kLastReadFile;
using formats::kPbUsersFile;
using formats::kUserFileCount;
using formats::kUserFileNames;
using formats::kUserFileRecordSizes;
using formats::kUsersFile;
using formats::kXiFile;
using formats::PbUser;

namespace {

void AppendRecord(platform::RecordFile& file, std::span<const std::uint8_t> record) {
  file.Seek(file.FileSize());
  file.Write(record);
}

}  // namespace

bool UserFiles::Open(const std::string& userFilesPath, const std::string& journalName,
                     bool writes) {
  writes_ = writes;
  const platform::FileAccess access =
      writes ? platform::FileAccess::kReadWrite : platform::FileAccess::kReadOnly;
  // Every opening is tried, so that all of them are judged at once.
  bool ok = true;
  for (std::size_t i = 0; i < kUserFileCount; ++i) {
    files_[i].Assign(InDirectory(userFilesPath, kUserFileNames[i]));
    ok = files_[i].Reset(kUserFileRecordSizes[i], access) && ok;
  }
  if (!ok) return false;
  for (Rewritten* records : {&users_, &pbUsers_}) records->atOpen = File(*records).FileSize();
  if (writes) {
    journal_.Attach(journalName, userFilesPath, Files());
    // Each batch ends in a sync of all five.
    for (platform::RecordFile& file : files_) file.WriteBehind();
    for (Rewritten* records : {&users_, &pbUsers_}) records->pages.Attach(&journal_, records->file);
  }
  return true;
}

std::array<platform::RecordFile*, kUserFileCount> UserFiles::Files() {
  std::array<platform::RecordFile*, kUserFileCount> files{};
  for (std::size_t i = 0; i < kUserFileCount; ++i) files[i] = &files_[i];
  return files;
}

// The rewrites kept back in both files go together, after one sync of the
// journal.
void UserFiles::WriteHeldWhenFull() {
  if (users_.pages.HeldBytes() + pbUsers_.pages.HeldBytes() < RecordPages::kHeldBytes) return;
  for (Rewritten* records : {&users_, &pbUsers_}) records->pages.WriteHeld(File(*records));
}

void UserFiles::FlushPages() {
  for (Rewritten* records : {&users_, &pbUsers_}) records->pages.Flush(File(*records));
}

void UserFiles::Commit() {
  if (!writes_) return;
  try {
    FlushPages();
    // Nothing was written since the last commit.
    if (!journal_.Begun()) return;
    // The index last: its entries make the users known to later runs.
    for (platform::RecordFile& file : files_) {
      if (&file != &Index()) file.Flush();
    }
    // After a failed write since the files were opened (reported then) some
    // of the batch may be missing from a file.
    for (platform::RecordFile& file : files_) {
      if (&file != &Index() && file.WritesLost()) {
        throw platform::IoError(platform::kDiskWriteError, file.Name());
      }
    }
    if (!pendingIndex_.empty()) {
      Index().Seek(Index().FileSize());
      Index().WriteBlock(pendingIndex_);
      pendingIndex_.clear();
    }
    // Written out side by side, then waited for one by one.
    for (platform::RecordFile& file : files_) file.StartWriteBack();
    for (platform::RecordFile& file : files_) file.Sync();
    journal_.Finish();
  } catch (...) {
    RollBack();
    throw;
  }
}

// The batch leaves the files whole, through its journal on the disk, once
// the files are closed; what cannot be undone now is undone by the next run.
void UserFiles::RollBack() noexcept {
  pendingIndex_.clear();
  users_.pages.Forget();
  pbUsers_.pages.Forget();
  bool written = journal_.Abandon();
  try {
    CloseFiles();
  } catch (...) {
  }
  if (!written) return;
  try {
    PlayBackJournal(journal_.Name());
  } catch (...) {
  }
}

void UserFiles::Expect(std::vector<std::int32_t> bbsRecords, std::vector<std::int32_t> pbRecords) {
  users_.pages.Expect(std::move(bbsRecords));
  pbUsers_.pages.Expect(std::move(pbRecords));
}

bool UserFiles::AllOpen() {
  for (platform::RecordFile& file : files_) {
    if (!file.IsOpen()) return false;
  }
  return true;
}

void UserFiles::Close() {
  // A commit that fails has closed the files already.
  if (AllOpen()) Commit();
  CloseFiles();
}

void UserFiles::CloseAfterFailure() noexcept {
  if (AllOpen()) {
    RollBack();
    return;
  }
  try {
    CloseFiles();
  } catch (...) {
  }
}

// Every file is closed; the first failure is the one reported.
void UserFiles::CloseFiles() {
  std::exception_ptr first;
  for (platform::RecordFile& file : files_) {
    try {
      file.Close();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

void UserFiles::ReadUser(std::int32_t k, BbsUser& bbs, PbUser& pb) {
  ReadBbsUser(k, bbs);
  ReadPbUser(k, pb);
}

void UserFiles::ReadRecord(Rewritten& records, std::int32_t k, std::span<std::uint8_t> record) {
  if (k < 1 || k > records.atOpen) {
    missingRecord_ = true;
    throw platform::IoError(platform::kDiskReadError, File(records).Name());
  }
  records.pages.Read(File(records), k, record);
  if (!writes_) records.dry.Apply(k, record);
  WriteHeldWhenFull();
}

void UserFiles::WriteRecord(Rewritten& records, std::int32_t k,
                            std::span<const std::uint8_t> record) {
  if (!writes_) {
    // The overlay keeps only what differs from the file's own bytes.
    std::array<std::uint8_t, std::max(formats::kBbsUserSize, formats::kPbUserSize)> held{};
    const std::span<std::uint8_t> onFile = std::span(held).first(record.size());
    records.pages.Read(File(records), k, onFile);
    records.dry.Put(k, onFile, record);
    return;
  }
  records.pages.Write(File(records), k, record);
  WriteHeldWhenFull();
}

void UserFiles::AppendUser(BbsUser bbs, const PbUser& pb, const BbsIndexEntry& entry) {
  static const std::array<std::uint8_t, kBbsUserXiSize> kXi{};
  static const std::array<std::uint8_t, kBbsLastReadSize> kLastRead{};
  // A dry run's new users are only counted: nobody reads them back.
  if (!writes_) return;
  journal_.Begin();
  // Left 0, every user added would share the first user's extension record.
  bbs.SetXIrecord(std::uint32_t(files_[kUsersFile].FileSize()));
  AppendRecord(files_[kUsersFile], bbs.bytes);
  AppendRecord(files_[kPbUsersFile], pb.bytes);
  AppendRecord(files_[kXiFile], kXi);
  AppendRecord(files_[kLastReadFile], kLastRead);
  pendingIndex_.insert(pendingIndex_.end(), entry.bytes.begin(), entry.bytes.end());
}

}  // namespace converter
