#pragma once
// The five parallel ProBoard user files. Record k (from 1) of each belongs to
// the same user; known users are read and rewritten by that number, new ones
// are appended to all five.

#include <cstdint>
#include <string>
#include <vector>

#include "converter/bbs_user.h"
#include "converter/record_pages.h"
#include "platform/record_file.h"

namespace converter {

class UserFiles {
 public:
  // Names the five files in `userFilesPath` and opens each for reading and
  // writing; none is created. True when all of them opened.
  bool Open(const std::string& userFilesPath);
  void Close();

  platform::RecordFile& Index() { return index_; }
  std::int64_t IndexRecords() { return index_.FileSize(); }
  // USERS.BBS and USERSPB.BBS hold the same number of records.
  bool InStep() { return users_.FileSize() == pb_.FileSize(); }

  // Record k of USERS.BBS and of USERSPB.BBS; a record that did not exist
  // when the files were opened throws IoError 100 before either is changed
  // (a damaged index must not reach a user added during the run). Rewritten records reach the
  // files when the run moves on to another part of them, and at Flush or
  // Close at the latest.
  void ReadUser(std::int32_t k, BbsUser& bbs, PbUser& pb);
  void ReadBbsUser(std::int32_t k, BbsUser& bbs);
  void ReadPbUser(std::int32_t k, PbUser& pb);
  void WriteBbsUser(std::int32_t k, const BbsUser& bbs);
  void WritePbUser(std::int32_t k, const PbUser& pb);
  void Flush();
  // The records of USERS.BBS and of USERSPB.BBS (each ascending) that the
  // reads to come will ask for, so that neighbours are read together.
  void Expect(std::vector<std::int32_t> bbsRecords, std::vector<std::int32_t> pbRecords);

  // At the end of each file: USERS.BBS, USERSPB.BBS, USERSXI.BBS, LASTREAD.BBS
  // and last the index entry, which makes the user known to later runs.
  void AppendUser(const BbsUser& bbs, const PbUser& pb, const BbsIndexEntry& entry);

 private:
  platform::RecordFile users_;
  platform::RecordFile index_;
  platform::RecordFile xi_;
  platform::RecordFile lastRead_;
  platform::RecordFile pb_;
  void CloseFiles();
  std::int64_t usersAtOpen_ = 0, pbAtOpen_ = 0;
  RecordPages usersPages_;
  RecordPages pbPages_;
};

}  // namespace converter
