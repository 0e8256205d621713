#pragma once
// The two questions every program answers before it opens or creates
// anything, --help and --version. Any other argument starting with "-" that
// the program does not know is refused, so that a mistyped option never
// starts a run on the files of the current directory.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

struct ProgramInfo {
  std::string_view usage;  // the usage line(s), "usage: tavomgr [/C]" ...
  std::string_view help;   // the rest of the --help text, after the usage
  // The --version text; built only when asked for.
  std::function<std::string()> version;
  // The options ("-" or "--") of the program's own, left to it.
  std::span<const std::string_view> options{};
};

// Exit code of an unknown "--" option.
inline constexpr int kUsageExitCode = 2;

// Looks at argv[1..] up to a "--" of its own (what follows it is the
// program's): the first --help (or -h, -?, /?) or --version is answered on
// standard output (exit 0); any other argument that begins with "-" and is
// not one of the program's own options gets the usage on standard error
// (exit 2), so that a mistyped option never starts a run on the files of the
// current directory. Nothing when the program is to run with its arguments as
// they are.
std::optional<int> AnswerProgramInfo(int argc, char** argv, const ProgramInfo& info);

}  // namespace platform
