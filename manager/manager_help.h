#pragma once
// tavomgr --help and --version.

#include <optional>
#include <string>
#include <vector>

namespace manager {

// The exit code when the arguments were --help, --version or an unknown
// "--" option; nothing when the manager is to run. Opens nothing.
std::optional<int> AnswerHelpOrVersion(int argc, char** argv);

// A first argument that is a word but no verb is refused with the usage
// (exit 2), so that a mistyped verb never starts the full-screen run.
std::optional<int> RefuseUnknownVerb(int argc, char** argv);

inline constexpr const char* kPublishOption = "--publish";
// The directory of /C --publish DIR among the run's arguments (without the
// program name); nothing without --publish.
std::optional<std::string> PublishDirectoryOf(const std::vector<std::string>& arguments);

}  // namespace manager
