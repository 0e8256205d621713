#include "converter/batch_journal.h"

#include <cstdio>
#include <cstdlib>

#include "converter/dos_names.h"
#include "converter/journal_format.h"
#include "platform/io_error.h"
#include "platform/paths.h"

namespace converter {

using formats::kUserFileCount;
using formats::kUserFileNames;

// The journal is a header and parts of before-images, in the layout of
// journal_format.h. Each part is synced before any change it stands for
// reaches the files, so a part that is cut short, or whose checksum fails,
// came after the last change to them and is ignored with all that follows
// it; a journal without a whole header stands for a batch that never wrote
// anything.
namespace {

using journal::Put;

constexpr char kGroupTag[] = "NOTE\0\0\0";
constexpr std::size_t kGroupHead = journal::kPartHead;

// The invariants at the top of batch_journal.h, in debug builds; a release
// build trusts the callers.
#ifdef NDEBUG
constexpr void Expect(bool /*holds*/, const char* /*what*/) {}
#else
void Expect(bool holds, const char* what) {
  if (holds) return;
  (void)std::fprintf(stderr, "BatchJournal: %s\n", what);
  std::abort();
}
#endif

void RemoveJournal(platform::RecordFile& journal) {
  journal.Erase();
  platform::SyncDirectoryOf(journal.Name());
}

}  // namespace

void BatchJournal::Attach(const std::string& journalName, const std::string& directory,
                          std::array<platform::RecordFile*, kUserFileCount> files) {
  name_ = journalName;
  directory_ = directory;
  files_ = files;
  Expect(state_ == State::kIdle, "attached with a batch under way");
  notes_.clear();
}

void BatchJournal::Enter(State from, State to) {
  Expect(state_ == from, "a step the states do not allow");
  state_ = to;
}

void BatchJournal::Begin() {
  if (state_ == State::kJournaled) return;
  journal::FileSizes sizes{};
  for (std::size_t i = 0; i < kUserFileCount; ++i) {
    platform::RecordFile& file = *files_[i];
    std::int64_t size = sizes[i] = file.ByteSize();
    // The first record appended goes over a partial record at the end.
    std::int64_t whole = file.FileSize() * std::int64_t(file.RecordSize());
    if (size > whole) {
      platform::RecordFile bytes;
      bytes.Assign(file.Name());
      if (!bytes.Reset(1)) throw platform::IoError(platform::kFileNotFound, file.Name());
      std::vector<std::uint8_t> tail(std::size_t(size - whole));
      bytes.Seek(whole);
      bytes.ReadBlock(tail);
      bytes.Close();
      Note(i, whole, tail);
    }
  }
  std::vector<std::uint8_t> header = journal::HeaderBytes(journal::kBatchMagic, directory_, sizes);
  journal_.Assign(name_);
  journal_.CreatePrivate(1);
  Enter(State::kIdle, State::kCreating);
  journal_.WriteBlock(header);
  WriteNotes();
  journal_.Sync();
  platform::SyncDirectoryOf(name_);
  Enter(State::kCreating, State::kJournaled);
}

void BatchJournal::Note(std::size_t file, std::int64_t offset,
                        std::span<const std::uint8_t> before) {
  // The group is built in place: its tag and length go first.
  if (notes_.empty()) notes_.assign(kGroupTag, kGroupTag + kGroupHead);
  // A long stretch goes as entries of at most 64 KiB less one byte each.
  while (!before.empty()) {
    std::size_t n = std::min<std::size_t>(before.size(), 0xFFFF);
    Put(notes_, file, 1);
    Put(notes_, std::uint64_t(offset), 8);
    Put(notes_, n, 2);
    notes_.insert(notes_.end(), before.begin(), before.begin() + std::ptrdiff_t(n));
    before = before.subspan(n);
    offset += std::int64_t(n);
  }
}

void BatchJournal::WriteNotes() {
  if (notes_.empty()) return;
  std::uint64_t length = notes_.size() - kGroupHead;
  for (std::size_t i = 0; i < 4; ++i) notes_[4 + i] = std::uint8_t(length >> (8 * i));
  Put(notes_, journal::Checksum(notes_.data() + 4, notes_.size() - 4), 8);
  journal_.Seek(journal_.FileSize());
  journal_.WriteBlock(notes_);
  if (copy_) copy_(notes_);
  notes_.clear();
}

void BatchJournal::SyncNotes() {
  if (state_ != State::kJournaled) {
    Begin();
  } else if (!notes_.empty()) {
    WriteNotes();
    journal_.Sync();
  }
  Expect(state_ == State::kJournaled && notes_.empty(), "notes left out of the journal");
}

void BatchJournal::Finish() {
  notes_.clear();
  if (state_ != State::kJournaled) {
    Expect(state_ == State::kIdle, "finished with the journal's header not on the disk");
    return;
  }
  if (syncCopy_) syncCopy_();
  RemoveJournal(journal_);
  Enter(State::kJournaled, State::kIdle);
}

bool BatchJournal::Abandon() noexcept {
  const State was = state_;
  notes_.clear();
  try {
    journal_.Close();
  } catch (...) {
  }
  if (was == State::kCreating) {
    try {
      RemoveJournal(journal_);
    } catch (...) {
    }
  }
  state_ = State::kIdle;
  return was == State::kJournaled;
}

Playback PlayBackJournal(const std::string& journalName,
                         const std::function<bool(const std::string&)>& holdUserFiles) {
  if (!platform::FileExists(journalName)) return Playback::kNone;
  platform::RecordFile file;
  file.Assign(journalName);
  if (!file.Reset(1)) throw platform::IoError(platform::kAccessDenied, journalName);
  std::vector<std::uint8_t> bytes(std::size_t(file.FileSize()));
  file.ReadBlock(bytes);
  file.Close();

  journal::Reader in(bytes);
  journal::Contents contents;
  if (!journal::ReadHeader(in, journal::kBatchMagic, contents)) {
    RemoveJournal(file);
    return Playback::kNone;
  }
  while (journal::ReadNotes(in, contents.entries)) {
  }
  if (holdUserFiles && !holdUserFiles(contents.directory)) return Playback::kBusy;
  if (journal::PutBackBeforeImages(contents) == journal::PutBack::kMismatch) {
    return Playback::kMismatch;
  }
  RemoveJournal(file);
  return Playback::kRolledBack;
}

Playback LookAtJournal(const std::string& journalName) {
  if (!platform::FileExists(journalName)) return Playback::kNone;
  platform::RecordFile file;
  file.Assign(journalName);
  if (!file.Reset(1, platform::FileAccess::kReadOnly)) {
    throw platform::IoError(platform::kAccessDenied, journalName);
  }
  std::vector<std::uint8_t> bytes(std::size_t(file.FileSize()));
  file.ReadBlock(bytes);
  file.Close();
  journal::Reader in(bytes);
  journal::Contents contents;
  if (!journal::ReadHeader(in, journal::kBatchMagic, contents)) return Playback::kNone;
  while (journal::ReadNotes(in, contents.entries)) {
  }
  return journal::FitsFiles(contents) ? Playback::kRolledBack : Playback::kMismatch;
}

}  // namespace converter
