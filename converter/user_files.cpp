#include "converter/user_files.h"

#include <array>
#include <exception>
#include <initializer_list>

#include "converter/dos_names.h"
#include "platform/io_error.h"

namespace converter {

namespace {

bool OpenOne(platform::RecordFile& file, const std::string& directory, const char* name,
             std::size_t recordSize) {
  file.Assign(InDirectory(directory, name));
  return file.Reset(recordSize);
}

// Every file is closed; the first failure is the one reported.
void CloseInOrder(std::initializer_list<platform::RecordFile*> files) {
  std::exception_ptr first;
  for (platform::RecordFile* file : files) {
    try {
      file->Close();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

void AppendRecord(platform::RecordFile& file, std::span<const std::uint8_t> record) {
  file.Seek(file.FileSize());
  file.Write(record);
}

}  // namespace

bool UserFiles::Open(const std::string& userFilesPath, const std::string& journalName) {
  // Every opening is tried, so that all of them are judged at once.
  bool ok = OpenOne(users_, userFilesPath, "USERS.BBS", kBbsUserSize);
  ok = OpenOne(index_, userFilesPath, "USERSIDX.BBS", kBbsIndexEntrySize) && ok;
  ok = OpenOne(xi_, userFilesPath, "USERSXI.BBS", kBbsUserXiSize) && ok;
  ok = OpenOne(lastRead_, userFilesPath, "LASTREAD.BBS", kBbsLastReadSize) && ok;
  ok = OpenOne(pb_, userFilesPath, "USERSPB.BBS", kPbUserSize) && ok;
  if (ok) {
    usersAtOpen_ = users_.FileSize();
    pbAtOpen_ = pb_.FileSize();
    // In the order of kUserFileNames.
    journal_.Attach(journalName, userFilesPath, {&users_, &pb_, &index_, &xi_, &lastRead_});
    // Each batch ends in a sync of all five.
    for (platform::RecordFile* file : AppendOrder()) file->WriteBehind();
    usersPages_.Attach(&journal_, 0);
    pbPages_.Attach(&journal_, 1);
  }
  return ok;
}

// The rewrites kept back in both files go together, after one sync of the
// journal.
void UserFiles::WriteHeldWhenFull() {
  if (usersPages_.HeldBytes() + pbPages_.HeldBytes() < RecordPages::kHeldBytes) return;
  usersPages_.WriteHeld(users_);
  pbPages_.WriteHeld(pb_);
}

void UserFiles::FlushPages() {
  usersPages_.Flush(users_);
  pbPages_.Flush(pb_);
}

void UserFiles::Commit() {
  try {
    FlushPages();
    // Nothing was written since the last commit.
    if (!journal_.Begun()) return;
    for (platform::RecordFile* file : {&users_, &pb_, &xi_, &lastRead_}) file->Flush();
    // After a failed write since the files were opened (reported then) some
    // of the batch may be missing from a file.
    for (platform::RecordFile* file : {&users_, &pb_, &xi_, &lastRead_}) {
      if (file->WritesLost()) throw platform::IoError(platform::kDiskWriteError, file->Name());
    }
    if (!pendingIndex_.empty()) {
      index_.Seek(index_.FileSize());
      index_.WriteBlock(pendingIndex_);
      pendingIndex_.clear();
    }
    // Written out side by side, then waited for one by one.
    for (platform::RecordFile* file : AppendOrder()) file->StartWriteBack();
    for (platform::RecordFile* file : AppendOrder()) file->Sync();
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
  usersPages_.Forget();
  pbPages_.Forget();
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
  usersPages_.Expect(std::move(bbsRecords));
  pbPages_.Expect(std::move(pbRecords));
}

bool UserFiles::AllOpen() {
  for (platform::RecordFile* file : AppendOrder()) {
    if (!file->IsOpen()) return false;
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

void UserFiles::CloseFiles() {
  CloseInOrder({&users_, &pb_, &xi_, &lastRead_, &index_});
}

void UserFiles::ReadUser(std::int32_t k, BbsUser& bbs, PbUser& pb) {
  ReadBbsUser(k, bbs);
  ReadPbUser(k, pb);
}

void UserFiles::ReadBbsUser(std::int32_t k, BbsUser& bbs) {
  if (k < 1 || k > usersAtOpen_) {
    missingRecord_ = true;
    throw platform::IoError(platform::kDiskReadError, users_.Name());
  }
  usersPages_.Read(users_, k, bbs.bytes);
  WriteHeldWhenFull();
}

void UserFiles::ReadPbUser(std::int32_t k, PbUser& pb) {
  if (k < 1 || k > pbAtOpen_) {
    missingRecord_ = true;
    throw platform::IoError(platform::kDiskReadError, pb_.Name());
  }
  pbPages_.Read(pb_, k, pb.bytes);
  WriteHeldWhenFull();
}

void UserFiles::WriteBbsUser(std::int32_t k, const BbsUser& bbs) {
  usersPages_.Write(users_, k, bbs.bytes);
  WriteHeldWhenFull();
}

void UserFiles::WritePbUser(std::int32_t k, const PbUser& pb) {
  pbPages_.Write(pb_, k, pb.bytes);
  WriteHeldWhenFull();
}

void UserFiles::AppendUser(BbsUser bbs, const PbUser& pb, const BbsIndexEntry& entry) {
  static const std::array<std::uint8_t, kBbsUserXiSize> kXi{};
  static const std::array<std::uint8_t, kBbsLastReadSize> kLastRead{};
  journal_.Begin();
  // Left 0, every user added would share the first user's extension record.
  bbs.SetXIrecord(std::uint32_t(users_.FileSize()));
  AppendRecord(users_, bbs.bytes);
  AppendRecord(pb_, pb.bytes);
  AppendRecord(xi_, kXi);
  AppendRecord(lastRead_, kLastRead);
  pendingIndex_.insert(pendingIndex_.end(), entry.bytes.begin(), entry.bytes.end());
}

}  // namespace converter
