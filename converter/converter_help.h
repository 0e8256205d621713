#pragma once
// pbtavo --help and --version.

#include <optional>

#include "converter/run_options.h"

namespace converter {

// The exit code when the arguments were --help, --version or an unknown
// "--" option; nothing when the converter is to run. Opens nothing.
std::optional<int> AnswerHelpOrVersion(int argc, char** argv);

inline constexpr const char* kRebuildIndexOption = "--rebuild-index";
inline constexpr const char* kUndoOption = "--undo";
inline constexpr const char* kForgetUndoOption = "--forget-undo";
inline constexpr const char* kDryRunOption = "--dry-run";
inline constexpr const char* kDryRunShortOption = "-n";
inline constexpr const char* kListOption = "--list";
inline constexpr const char* kMendOnlyOption = "--mend-only";
inline constexpr const char* kFetchOption = "--fetch";
inline constexpr const char* kMaxAgeOption = "--max-age";

// What pbtavo is asked to do: convert, rebuild the index of the site's user
// files (--rebuild-index), undo the last run (--undo), or take the user
// files as they are when a journal or undo record is of no use
// (--forget-undo).
enum class ConverterPass { kConvert, kRebuildIndex, kUndo, kForgetUndo };
ConverterPass PassOf(int argc, char** argv);
// The options of a conversion (-n, --dry-run, --list, --mend-only,
// --fetch URL, --max-age DAYS); AnswerHelpOrVersion has refused values that
// are wrong.
RunOptions RunOptionsOf(int argc, char** argv);

}  // namespace converter
