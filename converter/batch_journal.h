#pragma once
// The rollback journal of a batch. Before a batch writes to the five user
// files, the journal beside the converter's settings holds their sizes, and
// before a record is rewritten in place it holds the bytes the rewrite
// covers; each part is on the disk before the files change. Once the batch
// is in the files and they are synced, the journal goes. A run that ends in
// between - killed, out of memory, out of power - leaves it behind, and the
// next run plays it back before anything else, which undoes the batch whole:
// no user is ever half converted, and no index entry names another user's
// records.
//
// The writer of a batch's journal is in one of three states:
//
//   kIdle      no journal of this batch on the disk. Before the first
//              Begin, and again after Finish or Abandon.
//   kCreating  Begin has made the journal file, but its header of the five
//              sizes is not yet on the disk; nothing of the batch has
//              reached the user files. A failure here (a full disk) leaves
//              kCreating, and Abandon removes the file.
//   kJournaled the header and every part written so far are synced: the
//              batch may write to the files, and a run that ends now leaves
//              a journal the next run plays back.
//
//   kIdle --Begin--> kCreating --(header synced)--> kJournaled --Finish--> kIdle
//   any state --Abandon--> kIdle (true from kJournaled: the batch may have
//   written, and the journal stays to be played back)
//
// Invariants (2 to 5 checked in debug builds, 1 kept by the writers):
//   1. The files are written only in kJournaled: UserFiles appends after
//      Begin and RecordPages rewrites after SyncNotes, so a change always
//      has the sizes and its before-image on the disk ahead of it.
//   2. A before-image noted is in the journal, synced, before SyncNotes
//      returns; in kJournaled no note is left unwritten after SyncNotes.
//   3. Finish removes the journal only in kJournaled, and only after the
//      copy of its notes is synced; in kIdle it drops what was noted and
//      does nothing else.
//   4. Begin is made once per batch: in kJournaled it does nothing, and
//      kCreating is never entered but from kIdle.
//   5. Abandon never throws and leaves kIdle; it removes the journal only
//      when the files cannot have been written (kCreating).

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "formats/bbs_user.h"
#include "platform/record_file.h"

namespace converter {

inline constexpr const char* kJournalFileName = "PBTAVO.JNL";

class BatchJournal {
 public:
  // `files` are the open files of `directory`, in the order of formats::kUserFileNames;
  // `journalName` is the DOS name of the journal.
  void Attach(const std::string& journalName, const std::string& directory,
              std::array<platform::RecordFile*, formats::kUserFileCount> files);
  const std::string& Name() const { return name_; }

  // Whether the batch may have written to the files.
  bool Begun() const { return state_ == State::kJournaled; }
  // Called before each write of a batch to the files; the first makes the
  // journal, with the files' sizes, and puts it on the disk.
  void Begin();
  // The bytes at `offset` of file `file` that a rewrite is about to cover, as
  // they are now. They reach the journal at SyncNotes.
  void Note(std::size_t file, std::int64_t offset, std::span<const std::uint8_t> before);
  // Every noted before-image is on the disk once this returns: the rewrites
  // they belong to may go to the files.
  void SyncNotes();
  // After the five files are synced: the batch is in them for good.
  void Finish();
  // After a failure: the journal file is closed, left behind when the batch
  // may have written to the files (played back by the caller, or else by the
  // next run) and removed when it cannot have. True in the first case.
  bool Abandon() noexcept;
  // Every part of before-images, as it goes to the journal, also goes to
  // `copy`: the run's undo keeps the before-images of all its batches.
  // `sync` is called once a batch is in the files, before its journal goes:
  // from then on the copy alone can take the batch back.
  void CopyNotesTo(std::function<void(std::span<const std::uint8_t>)> copy,
                   std::function<void()> sync = {}) {
    copy_ = std::move(copy);
    syncCopy_ = std::move(sync);
  }

 private:
  std::string name_;
  std::string directory_;
  std::array<platform::RecordFile*, formats::kUserFileCount> files_{};
  enum class State { kIdle, kCreating, kJournaled };
  void WriteNotes();
  // From `from` to `to`, as the diagram above allows.
  void Enter(State from, State to);
  platform::RecordFile journal_;
  State state_ = State::kIdle;
  std::vector<std::uint8_t> notes_;  // noted since the last SyncNotes
  std::function<void(std::span<const std::uint8_t>)> copy_;
  std::function<void()> syncCopy_;
};

enum class Playback {
  kNone,        // no journal, or one cut short before the batch began
  kRolledBack,  // the files are back as they were before the batch
  kMismatch,    // the user files it names are gone or smaller than it says
  kBusy,        // another run holds the user files it names
};

// A journal left by a run that ended in the middle of a batch: the five
// files are cut back to the sizes it holds and the rewritten bytes are put
// back, all of it synced, and then the journal is removed. After kMismatch
// the journal stays and the files are as they were; an IoError leaves the
// journal too, so that the next run tries again.
// `holdUserFiles`, when given, is called with the directory of the user
// files before they are looked at (to lock them); when it gives false,
// nothing is touched and the result is kBusy.
Playback PlayBackJournal(const std::string& journalName,
                         const std::function<bool(const std::string&)>& holdUserFiles = {});
// What PlayBackJournal would do, found without changing anything: kNone,
// kRolledBack (it would) or kMismatch.
Playback LookAtJournal(const std::string& journalName);

}  // namespace converter
