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
  // Held by this pass alone, the site has no run under way: an undo file
  // begun is one whose run was killed, of no use to anyone.
  const std::string begunUndo = platform::ProgramDirectory() + kUndoTempName;
  if (platform::GetEntryKind(begunUndo) == platform::EntryKind::kRegular) {
    platform::RecordFile stale;
    stale.Assign(begunUndo);
    stale.Erase();
    platform::SyncDirectoryOf(begunUndo);
  }
  std::string journalFiles;
  auto holdUserFiles = [&](const std::string& directory) {
    journalFiles = directory;
    return lock.Hold(InDirectory(directory, kUserFileNames[kUsersFile]));
  };
  switch (PlayBackJournal(journal, holdUserFiles)) {
    case Playback::kNone:
      return FinishUndoCutShort(lock, finishedUndo);
    case Playback::kRolledBack:
      // A warning: even a quiet run says that a run was cut short.
      Say(kRolledBackLine, kit::color::kYellow);
      return FinishUndoCutShort(lock, finishedUndo);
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
