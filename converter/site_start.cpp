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

namespace {

// What a dry run finds left by a pass cut short, if anything.
bool LeftByAPassCutShort() {
  for (const char* name : {kJournalFileName, kUndoJournalName}) {
    if (platform::GetEntryKind(platform::ProgramDirectory() + name) != platform::EntryKind::kNone) {
      Say(std::string(kLeftForARealRun) + " (" + name + ")", kit::color::kLightRed);
      return true;
    }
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
      Say(kUndoJournalMismatch, kit::color::kLightRed);
      return false;
    case UndoFinish::kBusy:
      Say(SiteBusyLine("user files", userFiles), kit::color::kLightRed);
      return false;
  }
  return false;
}

}  // namespace

bool StartAtSite(SiteLock& lock, kit::BuildTexts& build, bool writes, bool* finishedUndo) {
  kit::KitInit();
  platform::DisableCtrlBreak();
  build = kit::UnpackBuildInfo(kit::BuildInfo());
  ShowTitle(build);

  const std::string journal = platform::ProgramDirectory() + kJournalFileName;
  if (!lock.Hold(journal)) {
    Say(SiteBusyLine("settings", platform::ProgramDirectory()), kit::color::kLightRed);
    return false;
  }
  if (!writes) return !LeftByAPassCutShort();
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
      Say(kJournalMismatch, kit::color::kLightRed);
      return false;
    case Playback::kBusy:
      Say(SiteBusyLine("user files", journalFiles), kit::color::kLightRed);
      return false;
  }
  return false;
}

}  // namespace converter
