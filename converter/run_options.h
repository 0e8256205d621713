#pragma once
// How a conversion runs: for real, or as a dry run that makes every decision
// of a run and writes nothing.

namespace converter {

struct RunOptions {
  bool dryRun = false;
  // With the dry run: a line per user it would touch, after the counts.
  bool list = false;
  // --mend-only: the BBS's year overflow mended, nothing converted.
  bool mendOnly = false;

  // The one switch every write of a run consults - the user files, the
  // journal, the log, the undo file and whatever a run comes to keep: a dry
  // run skips them all, and nothing else of the run differs.
  bool Writes() const { return !dryRun; }
};

}  // namespace converter
