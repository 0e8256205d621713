#pragma once
// The start that every pass of pbtavo over a site shares, a conversion and
// an index rebuild alike: the title, the site held against other runs, and
// a journal left behind by a run that ended in the middle of a batch played
// back, all before anything could refuse the pass, so that the files are
// never left out of step until a pass gets through.

#include <string>

#include "converter/site_lock.h"
#include "kit/colors.h"
#include "kit/keys.h"

namespace converter {

// One line in colour `fg`, then light grey again.
void Say(const std::string& line, int fg = kit::color::kLightGrey);

// The title box and the cursor on row 7, where the run's lines begin.
void ShowTitle(const kit::BuildTexts& build);

// The lines of every pass that finds `fileName` (PBTAVO.JNL, PBTAVO.UNJ,
// PBTAVO.UND) of no use: `problem` in light red, then the way out, the same
// from a run, a dry run, an undo and an index rebuild.
void SayStuck(const std::string& problem);
inline constexpr const char* kWayOut[] = {
    "Restore the user files from the site's backup, or accept them as they are:",
    "look at them, then run pbtavo --forget-undo"};

// The lines of a run cut short that the next pass puts right.
inline constexpr const char* kCutRunTakenBackLine =
    "A run cut short was taken back whole; the files are as before it (PBTAVO.UNT)";
inline constexpr const char* kCutRunCompleteLine =
    "A run cut short as it ended was complete; it can be undone (PBTAVO.UNT)";
inline constexpr const char* kCutRunMismatch =
    "ERROR: PBTAVO.UNT does not fit the user files it names; nothing was changed";

// What the next pass that writes would do with PBTAVO.UNT, looked at without
// changing anything: kNone, kFinished (take it back or put it in place) or
// kMismatch.
enum class UndoFinish;
UndoFinish LookAtCutRun();

// KitInit, Ctrl-Break off, the title and the site held. False after the line
// that refuses the pass.
bool EnterSite(SiteLock& lock, kit::BuildTexts& build);

// KitInit, Ctrl-Break off, the title, the site held and the journal played
// back, and an undo cut short finished. False after the line that refuses
// the pass. A pass that writes nothing (`writes` false, the dry run) puts
// nothing right: it refuses while a journal is left, since the files are
// not then as any run left them.
// `finishedUndo`, when given, tells whether an undo cut short was finished.
bool StartAtSite(SiteLock& lock, kit::BuildTexts& build, bool writes = true,
                 bool* finishedUndo = nullptr);
// The part of StartAtSite that writes, after EnterSite: the journal played
// back and an undo cut short finished.
bool PutRightPassesCutShort(SiteLock& lock, bool* finishedUndo = nullptr);

}  // namespace converter
