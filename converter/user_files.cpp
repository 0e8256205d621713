#include "converter/user_files.h"

#include <array>

#include "converter/dos_names.h"

namespace converter {

namespace {

bool OpenOne(platform::RecordFile& file, const std::string& directory, const char* name,
             std::size_t recordSize) {
  file.Assign(InDirectory(directory, name));
  return file.Reset(recordSize);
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
  return ok;
}

void UserFiles::Close() {
  users_.Close();
  index_.Close();
  xi_.Close();
  lastRead_.Close();
  pb_.Close();
}

void UserFiles::ReadUser(std::int32_t k, BbsUser& bbs, PbUser& pb) {
  users_.Seek(k - 1);
  users_.Read(bbs.bytes);
  pb_.Seek(k - 1);
  pb_.Read(pb.bytes);
}

void UserFiles::WriteBbsUser(std::int32_t k, const BbsUser& bbs) {
  users_.Seek(k - 1);
  users_.Write(bbs.bytes);
}

void UserFiles::WritePbUser(std::int32_t k, const PbUser& pb) {
  pb_.Seek(k - 1);
  pb_.Write(pb.bytes);
}

void UserFiles::AppendUser(const BbsUser& bbs, const PbUser& pb, const BbsIndexEntry& entry) {
  static const std::array<std::uint8_t, kBbsUserXiSize> kXi{};
  static const std::array<std::uint8_t, kBbsLastReadSize> kLastRead{};
  AppendRecord(users_, bbs.bytes);
  AppendRecord(pb_, pb.bytes);
  AppendRecord(xi_, kXi);
  AppendRecord(lastRead_, kLastRead);
  AppendRecord(index_, entry.bytes);
}

}  // namespace converter
