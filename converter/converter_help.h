#pragma once
// pbtavo's command line: --help, --version, the passes and their options.

#include <optional>

#include "converter/run_options.h"

namespace converter {

inline constexpr const char* kRebuildIndexOption = "--rebuild-index";
inline constexpr const char* kUndoOption = "--undo";
inline constexpr const char* kForgetUndoOption = "--forget-undo";
inline constexpr const char* kDryRunOption = "--dry-run";
inline constexpr const char* kListOption = "--list";
inline constexpr const char* kMendOnlyOption = "--mend-only";
inline constexpr const char* kFetchOption = "--fetch";
inline constexpr const char* kMaxAgeOption = "--max-age";
inline constexpr const char* kShowLogOption = "--show-log";

// What pbtavo is asked to do: convert, rebuild the index of the site's user
// files (--rebuild-index), undo the last run (--undo), take the user files
// as they are when a journal or undo record is of no use (--forget-undo), or
// show the last entries of the log (--show-log).
enum class ConverterPass { kConvert, kRebuildIndex, kUndo, kForgetUndo, kShowLog };

struct ConverterCall {
  ConverterPass pass = ConverterPass::kConvert;
  // The options of a conversion (-n, --dry-run, --list, --mend-only,
  // --fetch URL, --max-age DAYS).
  RunOptions options{};
  // -q, --quiet.
  bool quiet = false;
  // --show-log [N]: how many entries.
  int shownEntries = 0;
};

// The exit code when the arguments were --help, --version, an unknown
// option or options that do not go together; nothing when pbtavo is to run
// as `call` says. Opens nothing.
std::optional<int> ReadCommandLine(int argc, char** argv, ConverterCall& call);

}  // namespace converter
