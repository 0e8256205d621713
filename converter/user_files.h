#pragma once
// The five parallel ProBoard user files. Record k (from 1) of each belongs to
// the same user; known users are read and rewritten by that number, new ones
// are appended to all five.

#include <cstdint>
#include <string>

#include "converter/bbs_user.h"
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

  // Record k of USERS.BBS and of USERSPB.BBS; a record that does not exist
  // throws IoError 100 before either is changed.
  void ReadUser(std::int32_t k, BbsUser& bbs, PbUser& pb);
  void WriteBbsUser(std::int32_t k, const BbsUser& bbs);
  void WritePbUser(std::int32_t k, const PbUser& pb);

  // At the end of each file: USERS.BBS, USERSPB.BBS, USERSXI.BBS, LASTREAD.BBS
  // and last the index entry, which makes the user known to later runs.
  void AppendUser(const BbsUser& bbs, const PbUser& pb, const BbsIndexEntry& entry);

 private:
  platform::RecordFile users_;
  platform::RecordFile index_;
  platform::RecordFile xi_;
  platform::RecordFile lastRead_;
  platform::RecordFile pb_;
};

}  // namespace converter
