#pragma once
// The five parallel ProBoard user files. Record k (from 1) of each belongs to
// the same user; known users are read and rewritten by that number, new ones
// are appended to all five.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "converter/record_pages.h"
#include "formats/bbs_user.h"
#include "platform/record_file.h"

namespace converter {

class UserFiles {
 public:
  // Names the five files in `userFilesPath` and opens each for reading and
  // writing; none is created. True when all of them opened.
  bool Open(const std::string& userFilesPath);
  // Commits what is still held and closes the five files.
  void Close();
  // After a failure: the rewritten known records are written as far as they
  // can be, the users appended since the last Commit are taken out of the
  // files again, and the files are closed.
  void CloseAfterFailure() noexcept;

  platform::RecordFile& Index() { return index_; }
  // USERS.BBS, USERSPB.BBS, USERSXI.BBS, LASTREAD.BBS and USERSIDX.BBS.
  std::array<platform::RecordFile*, 5> Files() { return AppendOrder(); }
  std::int64_t IndexRecords() {
    return index_.FileSize() + std::int64_t(pendingIndex_.size() / kBbsIndexEntrySize);
  }
  // USERS.BBS and USERSPB.BBS hold the same number of records.
  bool InStep() { return users_.FileSize() == pb_.FileSize(); }

  // Record k of USERS.BBS and of USERSPB.BBS; a record that did not exist
  // when the files were opened throws IoError 100 before either is changed
  // (a damaged index must not reach a user added during the run). Rewritten
  // records reach the files when the run moves on to another part of them,
  // and at Commit at the latest.
  void ReadUser(std::int32_t k, BbsUser& bbs, PbUser& pb);
  void ReadBbsUser(std::int32_t k, BbsUser& bbs);
  void ReadPbUser(std::int32_t k, PbUser& pb);
  void WriteBbsUser(std::int32_t k, const BbsUser& bbs);
  void WritePbUser(std::int32_t k, const PbUser& pb);
  // Puts every change held so far into the files, in the order that keeps
  // them in step however it is cut short: the rewritten records of USERS.BBS
  // and USERSPB.BBS, then the appends to USERS.BBS, USERSPB.BBS, USERSXI.BBS
  // and LASTREAD.BBS, and only once all of those are written the new index
  // entries. When a write fails (here, or earlier since the files were
  // opened), the users appended since the last Commit are taken out of all
  // five files again (the next run adds them), so that no index entry names
  // a user who is not there and record k of every file stays the same user.
  void Commit();
  // The records of USERS.BBS and of USERSPB.BBS (each ascending) that the
  // reads to come will ask for, so that neighbours are read together.
  void Expect(std::vector<std::int32_t> bbsRecords, std::vector<std::int32_t> pbRecords);

  // At the end of each file: USERS.BBS, USERSPB.BBS, USERSXI.BBS, LASTREAD.BBS
  // and last the index entry, which makes the user known to later runs and
  // is therefore held back until Commit.
  void AppendUser(const BbsUser& bbs, const PbUser& pb, const BbsIndexEntry& entry);

 private:
  platform::RecordFile users_;
  platform::RecordFile index_;
  platform::RecordFile xi_;
  platform::RecordFile lastRead_;
  platform::RecordFile pb_;
  void CloseFiles();
  void FlushPages();
  bool AllOpen();
  void NoteCommitted();
  void RollBack() noexcept;
  std::array<platform::RecordFile*, 5> AppendOrder() {
    return {&users_, &pb_, &xi_, &lastRead_, &index_};
  }
  // Records of each file, in AppendOrder, at the last Commit.
  std::array<std::int64_t, 5> committed_{};
  // Index entries of users appended since the last Commit.
  std::vector<std::uint8_t> pendingIndex_;
  std::int64_t usersAtOpen_ = 0, pbAtOpen_ = 0;
  RecordPages usersPages_;
  RecordPages pbPages_;
};

}  // namespace converter
