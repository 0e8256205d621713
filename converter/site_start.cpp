#include "converter/site_start.h"

#include "converter/batch_journal.h"
#include "converter/converter_run.h"
#include "converter/dos_names.h"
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

bool StartAtSite(SiteLock& lock, kit::BuildTexts& build) {
  kit::KitInit();
  platform::DisableCtrlBreak();
  build = kit::UnpackBuildInfo(kit::BuildInfo());
  ShowTitle(build);

  const std::string journal = platform::ProgramDirectory() + kJournalFileName;
  if (!lock.Hold(journal)) {
    Say(SiteBusyLine("settings", platform::ProgramDirectory()), kit::color::kLightRed);
    return false;
  }
  std::string journalFiles;
  auto holdUserFiles = [&](const std::string& directory) {
    journalFiles = directory;
    return lock.Hold(InDirectory(directory, kUserFileNames[kUsersFile]));
  };
  switch (PlayBackJournal(journal, holdUserFiles)) {
    case Playback::kNone:
      return true;
    case Playback::kRolledBack:
      // A warning: even a quiet run says that a run was cut short.
      Say(kRolledBackLine, kit::color::kYellow);
      return true;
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
