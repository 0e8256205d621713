#pragma once
// --help and --version of the programs (platform/program_info.h), with the
// version text taken from the release's build information.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kit {

// "<program> <version>", "Last Compiled: <build date>" and the release's
// build text, one per line, as the programs' title screens show them.
std::string VersionText(std::string_view program);

// platform::AnswerProgramInfo for `program` with VersionText. To be called
// first in main: it opens nothing and starts nothing unless asked.
// `options` are the program's own "--" options, which it answers itself.
std::optional<int> AnswerProgramInfo(int argc, char** argv, std::string_view program,
                                     std::string_view usage, std::string_view help,
                                     std::span<const std::string_view> options = {});

}  // namespace kit
