#include "converter/site_start.h"

#include "converter/batch_journal.h"
#include "converter/converter_run.h"
#include "converter/dos_names.h"
#include "converter/undo_file.h"
#include "converter/undo_run.h"
#include "kit/screen.h"
#include "kit/text_dates.h"
#include "kit/title_box.h"
#include "platform/console.h"
#include "platform/paths.h"
#include "platform/record_file.h"
#include "platform/system.h"

namespace converter {

using formats::kUserFileNames;
using formats::kUsersFile;

void Say(const std::string& line, int fg) {
  platform::TextColor(fg);
  platform::WriteLn(line);
  platform::TextColor(kit::color::kLightGrey);
}

void ShowTitle(const kit::BuildTexts& build) {
  platform::ClrScr();
  kit::DrawTitleBox("PBTAVO - Converts TAVO's users to ProBoard - " + build.version,
                    "Last Compiled: " + kit::UnscrambleText(build.buildDate),
                    kit::UnscrambleText(build.thirdLine));
  platform::GotoXY(1, 7);
}

void SayStuck(const std::string& problem) {
  Say(problem, kit::color::kLightRed);
  for (const char* line : kWayOut) Say(line);
}

UndoFinish LookAtCutRun() {
  const std::string name = platform::ProgramDirectory() + kUndoTempName;
  if (platform::GetEntryKind(name) != platform::EntryKind::kRegular) return UndoFinish::kNone;
  UndoRecord record;
  bool complete = false;
  if (!ReadBegunUndo(name, record, complete)) return UndoFinish::kNone;
  if (complete) return UndoFinish::kFinished;
  return journal::FitsFiles(record.before) ? UndoFinish::kFinished : UndoFinish::kMismatch;
}

namespace {

// What a dry run finds left by a pass cut short, if anything: it tells what
// a run would make of it, and refuses, since the files are not then as any
// run left them. A journal cut short before its batch began changed nothing.
bool LeftByAPassCutShort() {
  switch (LookAtJournal(platform::ProgramDirectory() + kJournalFileName)) {
    case Playback::kNone:
    case Playback::kBusy:
      break;
    case Playback::kRolledBack:
      Say(std::string(kLeftForARealRun) + " (" + kJournalFileName + ")", kit::color::kLightRed);
      return true;
    case Playback::kMismatch:
      SayStuck(kJournalMismatch);
      return true;
  }
  switch (LookAtCutRun()) {
    case UndoFinish::kNone:
    case UndoFinish::kBusy:
      break;
    case UndoFinish::kFinished:
      Say(std::string(kLeftForARealRun) + " (" + kUndoTempName + ")", kit::color::kLightRed);
      return true;
    case UndoFinish::kMismatch:
      SayStuck(kCutRunMismatch);
      return true;
  }
  switch (LookAtInterruptedUndo()) {
    case UndoFinish::kNone:
    case UndoFinish::kBusy:
      return false;
    case UndoFinish::kFinished:
      Say(std::string(kLeftForARealRun) + " (" + kUndoJournalName + ")", kit::color::kLightRed);
      return true;
    case UndoFinish::kMismatch:
      SayStuck(kUndoJournalMismatch);
      return true;
  }
  return false;
}

void RemoveBegunUndo(const std::string& name) {
  platform::RecordFile file;
  file.Assign(name);
  file.Erase();
  platform::SyncDirectoryOf(name);
}

// PBTAVO.UNT left by a run that a kill or a power cut ended (its batch under
// way, if any, is rolled back by now): every batch it committed is taken
// back, so that the files are as before that run, never between, and the
// run before it can still be undone. Left by a run that was through, it is
// put in place as that run would have put it.
bool TakeBackCutRun(SiteLock& lock) {
  const std::string name = platform::ProgramDirectory() + kUndoTempName;
  if (platform::GetEntryKind(name) != platform::EntryKind::kRegular) return true;
  UndoRecord record;
  bool complete = false;
  if (!ReadBegunUndo(name, record, complete)) {
    // Not even its header reached the disk: the run wrote nothing.
    RemoveBegunUndo(name);
    return true;
  }
  if (complete) {
    platform::ReplaceFile(name, platform::ProgramDirectory() + kUndoFileName, true);
    Say(kCutRunCompleteLine, kit::color::kYellow);
    return true;
  }
  const std::string& directory = record.before.directory;
  if (!lock.Hold(InDirectory(directory, kUserFileNames[kUsersFile]))) {
    Say(SiteBusyLine("user files", directory), kit::color::kLightRed);
    return false;
  }
  if (PutBackRun(record) == journal::PutBack::kMismatch) {
    SayStuck(kCutRunMismatch);
    return false;
  }
  RemoveBegunUndo(name);
  Say(kCutRunTakenBackLine, kit::color::kYellow);
  return true;
}

bool FinishUndoCutShort(SiteLock& lock, bool* finished) {
  std::string userFiles;
  auto holdUserFiles = [&](const std::string& directory) {
    userFiles = directory;
    return lock.Hold(InDirectory(directory, kUserFileNames[kUsersFile]));
  };
  std::string ranAt, undone;
  switch (FinishInterruptedUndo(holdUserFiles, ranAt, &undone)) {
    case UndoFinish::kNone:
      return true;
    case UndoFinish::kFinished:
      Say("The undo of the run of " + ranAt + " had been cut short; it is complete now (" +
              kUndoJournalName + ")",
          kit::color::kYellow);
      // The undo cut short logged nothing: the pass that finishes it does.
      LogUndoFinishedLate(undone);
      if (finished) *finished = true;
      return true;
    case UndoFinish::kMismatch:
      SayStuck(kUndoJournalMismatch);
      return false;
    case UndoFinish::kBusy:
      Say(SiteBusyLine("user files", userFiles), kit::color::kLightRed);
      return false;
  }
  return false;
}

}  // namespace

bool EnterSite(SiteLock& lock, kit::BuildTexts& build) {
  kit::KitInit();
  platform::DisableCtrlBreak();
  build = kit::UnpackBuildInfo(kit::BuildInfo());
  ShowTitle(build);
  if (!lock.Hold(platform::ProgramDirectory() + kJournalFileName)) {
    Say(SiteBusyLine("settings", platform::ProgramDirectory()), kit::color::kLightRed);
    return false;
  }
  return true;
}

bool StartAtSite(SiteLock& lock, kit::BuildTexts& build, bool writes, bool* finishedUndo) {
  if (!EnterSite(lock, build)) return false;
  if (!writes) return !LeftByAPassCutShort();
  return PutRightPassesCutShort(lock, finishedUndo);
}

bool PutRightPassesCutShort(SiteLock& lock, bool* finishedUndo) {
  const std::string journal = platform::ProgramDirectory() + kJournalFileName;
  std::string journalFiles;
  auto holdUserFiles = [&](const std::string& directory) {
    journalFiles = directory;
    return lock.Hold(InDirectory(directory, kUserFileNames[kUsersFile]));
  };
  switch (PlayBackJournal(journal, holdUserFiles)) {
    case Playback::kNone:
      return TakeBackCutRun(lock) && FinishUndoCutShort(lock, finishedUndo);
    case Playback::kRolledBack:
      // A warning: even a quiet run says that a run was cut short.
      Say(kRolledBackLine, kit::color::kYellow);
      return TakeBackCutRun(lock) && FinishUndoCutShort(lock, finishedUndo);
    case Playback::kMismatch:
      SayStuck(kJournalMismatch);
      return false;
    case Playback::kBusy:
      Say(SiteBusyLine("user files", journalFiles), kit::color::kLightRed);
      return false;
  }
  return false;
}

}  // namespace converter
