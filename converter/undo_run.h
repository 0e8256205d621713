#pragma once
// pbtavo --undo: the last complete run at this site taken back, from its
// PBTAVO.UND, under the site lock, once every record it would put back or
// remove is found as that run left it (records the run did not touch may
// have changed since, and keep their change).
//
// The undo begins to change the files only after PBTAVO.UND has been renamed
// to PBTAVO.UNJ: a kill before that leaves the state after the run, with its
// undo still to be had; a kill after it leaves the undo's journal, which
// the next pass at the site (a run, an undo, an index rebuild) plays through
// to the state before the run.

#include <functional>
#include <string>

namespace converter {

inline constexpr const char* kNothingToUndo = "There is nothing to undo";
// The end of the line that refuses an undo because what it would put back
// or remove changed since the run (the line names the file and the user).
inline constexpr const char* kUndoChanged = " since the run; it cannot be undone";
inline constexpr const char* kUndoDamaged =
    "ERROR: PBTAVO.UND is damaged; the last run cannot be undone";

// The whole pass: exit code 0 once the run is undone (or an undo cut short
// is finished, with nothing else to undo), 1 when refused.
int RunUndo();

enum class UndoFinish { kNone, kFinished, kMismatch, kBusy };

// PBTAVO.UNJ, when an undo left it, played through and removed; `ranAt` says
// which run was undone. `holdUserFiles` is called with the directory of the
// user files before they are touched; when it gives false nothing is, and
// the result is kBusy.
// `undone`, when given, takes the line the log keeps of it.
UndoFinish FinishInterruptedUndo(const std::function<bool(const std::string&)>& holdUserFiles,
                                 std::string& ranAt, std::string* undone = nullptr);
// What FinishInterruptedUndo would do, found without changing anything:
// kNone, kFinished (it would) or kMismatch.
UndoFinish LookAtInterruptedUndo();
// PBTAVO.UNJ, PBTAVO.UND and a PBTAVO.JNL that does not fit the user files
// taken as they are (pbtavo --forget-undo): a journal that fits is played
// through first, as by every pass that writes, so that the files are never
// left between two states; one that does not is removed, and so is the
// undo record. The exit code: 0, or 1 when refused.
int RunForgetUndo();
// The log entry of an undo that a later pass finished, as the undo itself
// would have written it.
void LogUndoFinishedLate(const std::string& undone);

}  // namespace converter
