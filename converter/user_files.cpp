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

bool UserFiles::Open(const std::string& userFilesPath) {
  // Every opening is tried, so that all of them are judged at once.
  bool ok = OpenOne(users_, userFilesPath, "USERS.BBS", kBbsUserSize);
  ok = OpenOne(index_, userFilesPath, "USERSIDX.BBS", kBbsIndexEntrySize) && ok;
  ok = OpenOne(xi_, userFilesPath, "USERSXI.BBS", kBbsUserXiSize) && ok;
  ok = OpenOne(lastRead_, userFilesPath, "LASTREAD.BBS", kBbsLastReadSize) && ok;
  ok = OpenOne(pb_, userFilesPath, "USERSPB.BBS", kPbUserSize) && ok;
  if (ok) {
    usersAtOpen_ = users_.FileSize();
    pbAtOpen_ = pb_.FileSize();
    NoteCommitted();
  }
  return ok;
}

void UserFiles::FlushPages() {
  usersPages_.Flush(users_);
  pbPages_.Flush(pb_);
}

void UserFiles::Commit() {
  try {
    FlushPages();
    for (platform::RecordFile* file : {&users_, &pb_, &xi_, &lastRead_}) file->Flush();
    // After a failed write since the files were opened (reported then) some
    // users appended since the last commit may be missing from a file.
    for (platform::RecordFile* file : {&users_, &pb_, &xi_, &lastRead_}) {
      if (file->WritesLost()) {
        RollBack();
        return;
      }
    }
    if (!pendingIndex_.empty()) {
      index_.Seek(index_.FileSize());
      index_.WriteBlock(pendingIndex_);
      pendingIndex_.clear();
    }
    index_.Flush();
  } catch (...) {
    RollBack();
    throw;
  }
  NoteCommitted();
}

void UserFiles::NoteCommitted() {
  std::size_t i = 0;
  for (platform::RecordFile* file : AppendOrder()) committed_[i++] = file->FileSize();
}

// The users appended since the last commit leave all five files again, so
// that record k of each is the same user; what cannot be cut stays.
void UserFiles::RollBack() noexcept {
  pendingIndex_.clear();
  std::size_t i = 0;
  for (platform::RecordFile* file : AppendOrder()) {
    std::int64_t records = committed_[i++];
    try {
      if (file->IsOpen() && file->FileSize() > records) {
        file->Seek(records);
        file->Truncate();
      }
    } catch (...) {
    }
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
  if (!AllOpen()) {
    CloseFiles();
    return;
  }
  try {
    Commit();
  } catch (...) {
    CloseAfterFailure();
    throw;
  }
  CloseFiles();
}

void UserFiles::CloseAfterFailure() noexcept {
  if (!AllOpen()) {
    try {
      CloseFiles();
    } catch (...) {
    }
    return;
  }
  // The known users' records are whole each, and what the run did to them
  // stays, as a run that stops keeps the users before.
  try {
    FlushPages();
  } catch (...) {
  }
  usersPages_.Forget();
  pbPages_.Forget();
  RollBack();
  try {
    CloseFiles();
  } catch (...) {
  }
}

// In the order of AppendUser, so that what is still buffered reaches the
// index last: an entry must not name a user whose records are not there.
void UserFiles::CloseFiles() {
  CloseInOrder({&users_, &pb_, &xi_, &lastRead_, &index_});
}

void UserFiles::ReadUser(std::int32_t k, BbsUser& bbs, PbUser& pb) {
  ReadBbsUser(k, bbs);
  ReadPbUser(k, pb);
}

void UserFiles::ReadBbsUser(std::int32_t k, BbsUser& bbs) {
  if (k < 1 || k > usersAtOpen_) throw platform::IoError(platform::kDiskReadError, users_.Name());
  usersPages_.Read(users_, k, bbs.bytes);
}

void UserFiles::ReadPbUser(std::int32_t k, PbUser& pb) {
  if (k < 1 || k > pbAtOpen_) throw platform::IoError(platform::kDiskReadError, pb_.Name());
  pbPages_.Read(pb_, k, pb.bytes);
}

void UserFiles::WriteBbsUser(std::int32_t k, const BbsUser& bbs) {
  usersPages_.Write(users_, k, bbs.bytes);
}

void UserFiles::WritePbUser(std::int32_t k, const PbUser& pb) {
  pbPages_.Write(pb_, k, pb.bytes);
}

void UserFiles::AppendUser(const BbsUser& bbs, const PbUser& pb, const BbsIndexEntry& entry) {
  static const std::array<std::uint8_t, kBbsUserXiSize> kXi{};
  static const std::array<std::uint8_t, kBbsLastReadSize> kLastRead{};
  AppendRecord(users_, bbs.bytes);
  AppendRecord(pb_, pb.bytes);
  AppendRecord(xi_, kXi);
  AppendRecord(lastRead_, kLastRead);
  pendingIndex_.insert(pendingIndex_.end(), entry.bytes.begin(), entry.bytes.end());
}

}  // namespace converter
