#pragma once
// pbtavo --help and --version.

#include <optional>

namespace converter {

// The exit code when the arguments were --help, --version or an unknown
// "--" option; nothing when the converter is to run. Opens nothing.
std::optional<int> AnswerHelpOrVersion(int argc, char** argv);

inline constexpr const char* kRebuildIndexOption = "--rebuild-index";

// What pbtavo is asked to do: convert, or rebuild the index of the site's
// user files (--rebuild-index).
enum class ConverterPass { kConvert, kRebuildIndex };
ConverterPass PassOf(int argc, char** argv);

}  // namespace converter
