#pragma once
// The five parallel ProBoard user files. Record k (from 1) of each belongs to
// the same user; known users are read and rewritten by that number, new ones
// are appended to all five. What is written between two commits is a batch,
// which the files take whole or not at all, through a rollback journal.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "converter/batch_journal.h"
#include "converter/record_overlay.h"
#include "converter/record_pages.h"
#include "formats/bbs_user.h"
#include "platform/record_file.h"

namespace converter {

class UserFiles {
 public:
  // Names the five files in `userFilesPath` and opens each for reading and
  // writing; none is created. True when all of them opened. `journalName`
  // is the DOS name of the journal of their batches. For a dry run
  // (`writes` false) they are opened for reading only, and what the run
  // would write stays in memory: the reads see it, the files never do, and
  // there is no journal.
  bool Open(const std::string& userFilesPath, const std::string& journalName, bool writes = true);
  // Commits what is still held and closes the five files.
  void Close();
  // After a failure: the files are closed and the batch since the last
  // Commit is undone in them - the users appended and the known users'
  // records rewritten. When even that fails, its journal is left for the
  // next run.
  void CloseAfterFailure() noexcept;

  platform::RecordFile& Index() { return files_[formats::kIndexFile]; }
  // The five, in the journal's order (kUserFileNames).
  std::array<platform::RecordFile*, formats::kUserFileCount> Files();
  // Each part of before-images the batches journal goes to `copy` as well.
  // `sync` is called once each batch is in the files, before its journal goes.
  void CopyNotesTo(std::function<void(std::span<const std::uint8_t>)> copy,
                   std::function<void()> sync = {}) {
    journal_.CopyNotesTo(std::move(copy), std::move(sync));
  }
  std::int64_t IndexRecords() {
    return Index().FileSize() + std::int64_t(pendingIndex_.size() / formats::kBbsIndexEntrySize);
  }
  // USERS.BBS and USERSPB.BBS hold the same number of records.
  bool InStep() { return File(users_).FileSize() == File(pbUsers_).FileSize(); }

  // Record k of USERS.BBS and of USERSPB.BBS; a record that did not exist
  // when the files were opened throws IoError 100 before either is changed
  // (a damaged index must not reach a user added during the run). Rewritten
  // records reach the files some time after the run moves on to another part
  // of them, and at Commit at the latest.
  void ReadUser(std::int32_t k, formats::BbsUser& bbs, formats::PbUser& pb);
  // Whether a read was refused so: the files are sound, and what was
  // converted before may still be committed.
  bool MissingRecord() const { return missingRecord_; }
  void ReadBbsUser(std::int32_t k, formats::BbsUser& bbs) { ReadRecord(users_, k, bbs.bytes); }
  void ReadPbUser(std::int32_t k, formats::PbUser& pb) { ReadRecord(pbUsers_, k, pb.bytes); }
  void WriteBbsUser(std::int32_t k, const formats::BbsUser& bbs) {
    WriteRecord(users_, k, bbs.bytes);
  }
  void WritePbUser(std::int32_t k, const formats::PbUser& pb) {
    WriteRecord(pbUsers_, k, pb.bytes);
  }
  // Puts every change held so far into the files and syncs them, which ends
  // the batch: from then on it stays, whatever happens. When a write fails
  // (here, or earlier since the files were opened), the batch is undone as
  // by CloseAfterFailure (the next run converts its users again) and the
  // error is thrown.
  void Commit();
  // The records of USERS.BBS and of USERSPB.BBS (each ascending) that the
  // reads to come will ask for, so that neighbours are read together.
  void Expect(std::vector<std::int32_t> bbsRecords, std::vector<std::int32_t> pbRecords);

  // At the end of each file: USERS.BBS, USERSPB.BBS, USERSXI.BBS, LASTREAD.BBS
  // and last the index entry, which makes the user known to later runs and
  // is therefore held back until Commit. The user's XIrecord becomes the
  // number of the record he lands on, as in every record of a sound base.
  void AppendUser(formats::BbsUser bbs, const formats::PbUser& pb,
                  const formats::BbsIndexEntry& entry);

 private:
  // In the journal's order.
  std::array<platform::RecordFile, formats::kUserFileCount> files_;
  void CloseFiles();
  void FlushPages();
  bool AllOpen();
  void RollBack() noexcept;
  void WriteHeldWhenFull();
  BatchJournal journal_;
  // Index entries of users appended since the last Commit.
  std::vector<std::uint8_t> pendingIndex_;
  bool missingRecord_ = false;
  bool writes_ = true;
  // USERS.BBS or USERSPB.BBS: the two files whose records of known users
  // are read and rewritten, each the same way.
  struct Rewritten {
    explicit Rewritten(std::size_t of) : file(of) {}
    std::size_t file;
    // Records when the files were opened: a read beyond is refused.
    std::int64_t atOpen = 0;
    // A dry run's rewrites.
    RecordOverlay dry;
    RecordPages pages;
  };
  Rewritten users_{formats::kUsersFile};
  Rewritten pbUsers_{formats::kPbUsersFile};
  platform::RecordFile& File(const Rewritten& records) { return files_[records.file]; }
  void ReadRecord(Rewritten& records, std::int32_t k, std::span<std::uint8_t> record);
  void WriteRecord(Rewritten& records, std::int32_t k, std::span<const std::uint8_t> record);
};

}  // namespace converter
