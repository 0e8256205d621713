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
  }
  return ok;
}

void UserFiles::FlushPages() {
  if (users_.IsOpen()) usersPages_.Flush(users_);
  if (pb_.IsOpen()) pbPages_.Flush(pb_);
}

void UserFiles::Commit() {
  std::vector<std::uint8_t> entries;
  entries.swap(pendingIndex_);
  FlushPages();
  bool appendsWhole = true;
  for (platform::RecordFile* file : {&users_, &pb_, &xi_, &lastRead_}) {
    if (!file->IsOpen()) continue;
    file->Flush();
    appendsWhole = appendsWhole && !file->WritesLost();
  }
  // After a failed write earlier in the run (reported then) some of these
  // users may be missing from the other files.
  if (!index_.IsOpen() || !appendsWhole) return;
  if (!entries.empty()) {
    index_.Seek(index_.FileSize());
    index_.WriteBlock(entries);
  }
  index_.Flush();
  entries.clear();
  pendingIndex_.swap(entries);  // keeps its room for the next batch
}

void UserFiles::Expect(std::vector<std::int32_t> bbsRecords, std::vector<std::int32_t> pbRecords) {
  usersPages_.Expect(std::move(bbsRecords));
  pbPages_.Expect(std::move(pbRecords));
}

void UserFiles::Close() {
  // The files close even when the last records cannot be written back.
  try {
    Commit();
  } catch (...) {
    pendingIndex_.clear();
    usersPages_.Forget();
    pbPages_.Forget();
    try {
      CloseFiles();
    } catch (...) {
    }
    throw;
  }
  CloseFiles();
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
