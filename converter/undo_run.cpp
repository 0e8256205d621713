#include "converter/undo_run.h"

#include "converter/batch_journal.h"
#include "converter/converter_run.h"
#include "converter/dos_names.h"
#include "converter/log_notice.h"
#include "converter/run_log.h"
#include "converter/site_start.h"
#include "converter/undo_file.h"
#include "formats/converter_settings.h"
#include "kit/colors.h"
#include "kit/text_dates.h"
#include "platform/paths.h"
#include "platform/record_file.h"
#include "platform/system.h"

namespace converter {

using formats::kUserFileNames;
using formats::kUsersFile;
using kit::color::kLightRed;

namespace {

std::string InProgramDirectory(const char* name) {
  return platform::ProgramDirectory() + name;
}

void RemoveUndoJournal() {
  platform::RecordFile journal;
  journal.Assign(InProgramDirectory(kUndoJournalName));
  journal.Erase();
  platform::SyncDirectoryOf(journal.Name());
}

// From here on the undo is under way: whatever stops it, the next pass
// finishes it.
void BeginUndo() {
  platform::RecordFile undo;
  undo.Assign(InProgramDirectory(kUndoFileName));
  undo.Rename(InProgramDirectory(kUndoJournalName));
  // The rename must be on the disk before the first file changes. Otherwise a power cut could
  // leave half-restored files beside a record under its old name, which the digest check would
  // then refuse.
  platform::SyncDirectoryOf(undo.Name());
}

std::string Undone(const UndoRecord& record) {
  return "The run of " + kit::DisplayMoment(record.ranAt) +
         " was undone: " + std::to_string(UsersRemoved(record)) + " users removed, " +
         std::to_string(UsersRestored(record)) + " restored";
}

bool ReadSettings(formats::ConverterSettings& settings) {
  platform::RecordFile file;
  file.Assign(InProgramDirectory(formats::kSettingsFileName));
  if (!file.Reset(formats::kConverterSettingsSize, platform::FileAccess::kReadOnly)) return false;
  file.Seek(0);
  file.Read(settings.bytes);
  file.Close();
  return true;
}

// The run's record, refused in one line when there is none to undo.
bool ReadRecordToUndo(UndoRecord& record) {
  const std::string name = InProgramDirectory(kUndoFileName);
  if (platform::GetEntryKind(name) == platform::EntryKind::kNone) {
    Say(kNothingToUndo);
    return false;
  }
  if (!ReadUndoFile(name, record)) {
    SayStuck(kUndoDamaged);
    return false;
  }
  return true;
}

int Undo(SiteLock& lock) {
  kit::BuildTexts build;
  bool finishedOne = false;
  if (!StartAtSite(lock, build, true, &finishedOne)) return 1;
  // The undo asked for was the one cut short, said done by the start.
  if (finishedOne &&
      platform::GetEntryKind(InProgramDirectory(kUndoFileName)) == platform::EntryKind::kNone) {
    return 0;
  }
  formats::ConverterSettings settings;
  if (!ReadSettings(settings)) {
    Say(kNoSettings);
    return 1;
  }
  UndoRecord record;
  if (!ReadRecordToUndo(record)) return 1;
  const std::string& userFiles = record.before.directory;
  if (!lock.Hold(InDirectory(userFiles, kUserFileNames[kUsersFile]))) {
    Say(SiteBusyLine("user files", userFiles), kLightRed);
    return 1;
  }
  // Only what the undo would put back or remove counts: a user who called
  // since and whom the run did not touch keeps his record as it is now.
  if (std::string changed = ChangedSinceTheRun(record); !changed.empty()) {
    Say(changed, kLightRed);
    return 1;
  }
  BeginUndo();
  if (PutBackRun(record) == journal::PutBack::kMismatch) {
    SayStuck(kUndoJournalMismatch);
    return 1;
  }
  RemoveUndoJournal();
  const std::string undone = Undone(record);
  Say(undone);
  LogCommittedWork(settings.LogPath(), UndoLogLines(undone, platform::Now()), "undo");
  return 0;
}

}  // namespace

UndoFinish LookAtInterruptedUndo() {
  const std::string name = InProgramDirectory(kUndoJournalName);
  if (platform::GetEntryKind(name) == platform::EntryKind::kNone) return UndoFinish::kNone;
  UndoRecord record;
  if (!ReadUndoFile(name, record)) return UndoFinish::kMismatch;
  return journal::FitsFiles(record.before) ? UndoFinish::kFinished : UndoFinish::kMismatch;
}

namespace {

// Removed for good, and said so.
void Forget(const char* name, const std::string& why) {
  const std::string path = InProgramDirectory(name);
  if (platform::GetEntryKind(path) == platform::EntryKind::kNone) return;
  platform::RecordFile file;
  file.Assign(path);
  file.Erase();
  platform::SyncDirectoryOf(path);
  Say(std::string(name) + " removed: " + why);
}

int ForgetUndo(SiteLock& lock) {
  kit::BuildTexts build;
  if (!EnterSite(lock, build)) return 1;
  // Only what cannot be put right is forgotten: a journal that fits is
  // played through below, as any pass that writes plays it.
  if (LookAtJournal(InProgramDirectory(kJournalFileName)) == Playback::kMismatch) {
    Forget(kJournalFileName, "it did not fit the user files");
  }
  if (LookAtInterruptedUndo() == UndoFinish::kMismatch) {
    Forget(kUndoJournalName, "it did not fit the user files");
  }
  if (LookAtCutRun() == UndoFinish::kMismatch) {
    Forget(kUndoTempName, "it did not fit the user files");
  }
  if (!PutRightPassesCutShort(lock)) return 1;
  Forget(kUndoFileName, "the last run can no longer be undone");
  Say("The user files are taken as they are");
  return 0;
}

}  // namespace

int RunForgetUndo() {
  SiteLock lock;
  return ForgetUndo(lock);
}

void LogUndoFinishedLate(const std::string& undone) {
  formats::ConverterSettings settings;
  // Without settings the pass refuses in its own line soon after.
  if (!ReadSettings(settings)) return;
  LogCommittedWork(settings.LogPath(), UndoLogLines(undone, platform::Now()), "undo");
}

int RunUndo() {
  SiteLock lock;
  return Undo(lock);
}

UndoFinish FinishInterruptedUndo(const std::function<bool(const std::string&)>& holdUserFiles,
                                 std::string& ranAt, std::string* undone) {
  const std::string name = InProgramDirectory(kUndoJournalName);
  if (platform::GetEntryKind(name) == platform::EntryKind::kNone) return UndoFinish::kNone;
  UndoRecord record;
  // Renamed whole from PBTAVO.UND, it is whole or it is not ours.
  if (!ReadUndoFile(name, record)) return UndoFinish::kMismatch;
  if (holdUserFiles && !holdUserFiles(record.before.directory)) return UndoFinish::kBusy;
  if (PutBackRun(record) == journal::PutBack::kMismatch) return UndoFinish::kMismatch;
  RemoveUndoJournal();
  ranAt = kit::DisplayMoment(record.ranAt);
  if (undone) *undone = Undone(record);
  return UndoFinish::kFinished;
}

}  // namespace converter
