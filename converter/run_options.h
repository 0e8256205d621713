#pragma once
// How a conversion runs: for real, or as a dry run that makes every decision
// of a run and writes nothing; perhaps from a pair fetched first.

#include "converter/site_fetch.h"

namespace converter {

struct CompiledInput;

struct RunOptions {
  bool dryRun = false;
  // With the dry run: a line per user it would touch, after the counts.
  bool list = false;
  // --mend-only: the BBS's year overflow mended, nothing converted.
  bool mendOnly = false;
  // --fetch URL and --max-age DAYS: the signed pair taken from the network
  // first.
  FetchOptions fetch{};
  // USERS.TVO and USERS.SIG as the caller holds them, converted from exactly
  // these bytes; none has the run load them from its settings' path.
  const CompiledInput* input = nullptr;

  // The one switch every write of a run consults - the user files, the
  // journal, the log, the undo file and whatever a run comes to keep: a dry
  // run skips them all, and nothing else of the run differs.
  bool Writes() const { return !dryRun; }
};

}  // namespace converter
