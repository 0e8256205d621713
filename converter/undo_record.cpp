#include "converter/undo_record.h"

#include "converter/dos_names.h"
#include "platform/file_digest.h"
#include "platform/io_error.h"
#include "platform/paths.h"

namespace converter {

using formats::kUserFileCount;
using formats::kUserFileNames;

UndoRecorder::~UndoRecorder() {
  if (!started_) return;
  // A run that did not end well keeps no undo of its own.
  try {
    temp_.Close();
    temp_.Erase();
  } catch (...) {
  }
}

void UndoRecorder::Start(const std::string& userFilesPath, UserFiles& files) {
  userFilesPath_ = userFilesPath;
  journal::FileSizes sizes{};
  std::array<platform::RecordFile*, kUserFileCount> open = files.Files();
  for (std::size_t i = 0; i < kUserFileCount; ++i) sizes[i] = open[i]->ByteSize();
  temp_.Assign(platform::ProgramDirectory() + kUndoTempName);
  // Before it is made: a creation that fails half-way (a full disk) leaves
  // no empty file behind either.
  started_ = true;
  temp_.CreatePrivate(1);
  temp_.WriteBlock(journal::HeaderBytes(journal::kUndoMagic, userFilesPath, sizes));
  sizesBefore_ = sizes;
  touched_.clear();
  files.CopyNotesTo(
      [this](std::span<const std::uint8_t> notes) {
        temp_.WriteBlock(notes);
        // Where the before-images lie, to know at the end which records the run
        // rewrote; their bytes are on the disk only.
        journal::Reader in(notes);
        std::vector<journal::Entry> entries;
        if (journal::ReadNotes(in, entries)) {
          const std::vector<TouchedRange> ranges = RangesOf(entries);
          touched_.insert(touched_.end(), ranges.begin(), ranges.end());
        }
      },
      [this] { temp_.Sync(); });
  // The run's own journal from its first write on: a run cut short by a
  // kill or a power cut is taken back whole from it by the next pass.
  temp_.Sync();
  platform::SyncDirectoryOf(temp_.Name());
}

void UndoRecorder::KeepExtraFile(const std::string& fileName) {
  for (const UndoExtraFile& kept : extras_) {
    if (kept.name == fileName) return;
  }
  UndoExtraFile extra;
  extra.name = fileName;
  platform::RecordFile file;
  file.Assign(platform::ProgramDirectory() + fileName);
  if (file.Reset(1, platform::FileAccess::kReadOnly)) {
    extra.existed = true;
    extra.bytes.resize(std::size_t(file.ByteSize()));
    file.ReadBlock(extra.bytes);
    file.Close();
  }
  // On the disk before the file is written: a run cut short after that puts
  // it back with the user files.
  temp_.WriteBlock(UndoExtraBytes(extra));
  temp_.Sync();
  extras_.push_back(std::move(extra));
}

void UndoRecorder::TakeBack() {
  if (!started_) return;
  // From here on a failure leaves the file to the next pass.
  started_ = false;
  temp_.Sync();
  temp_.Close();
  UndoRecord record;
  bool complete = false;
  if (!ReadBegunUndo(temp_.Name(), record, complete) ||
      PutBackRun(record) == journal::PutBack::kMismatch) {
    throw platform::IoError(platform::kDiskReadError, temp_.Name());
  }
  temp_.Erase();
  platform::SyncDirectoryOf(temp_.Name());
}

void UndoRecorder::Finish(const platform::DateTime& ranAt) {
  journal::FileSizes sizes{};
  for (std::size_t i = 0; i < kUserFileCount; ++i) {
    platform::RecordFile file;
    file.Assign(InDirectory(userFilesPath_, kUserFileNames[i]));
    if (file.Reset(1, platform::FileAccess::kReadOnly)) sizes[i] = file.ByteSize();
  }
  // What the run left in each record an undo would put back or remove: an
  // undo goes ahead exactly while all of it is still there.
  LeftRecords left;
  for (std::size_t i = 0; i < kUserFileCount; ++i) {
    left[i] = RecordsTouched(touched_, sizesBefore_, sizes, i);
    const std::vector<platform::RecordDigest> digests =
        DigestsNow(InDirectory(userFilesPath_, kUserFileNames[i]), i, left[i]);
    for (std::size_t k = 0; k < left[i].size(); ++k) left[i][k].digest = digests[k];
  }
  touched_ = {};
  for (UndoExtraFile& extra : extras_) {
    extra.existsAfter = DigestOfExtraFile(extra.name, extra.after);
  }
  temp_.WriteBlock(UndoDoneBytes(ranAt, sizes, left, extras_));
  temp_.Close();
  started_ = false;
  // Mode 600 as made: it holds every converted user's password.
  platform::ReplaceFile(temp_.Name(), platform::ProgramDirectory() + kUndoFileName, true);
}

}  // namespace converter
