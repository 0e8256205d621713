#pragma once
// tavomgr's command line (without its verbs): --help, --version and
// /C [--publish DIR].

#include <optional>
#include <string>

namespace manager {

inline constexpr const char* kPublishOption = "--publish";

// What the run without a verb is asked for.
struct ManagerCall {
  // "/C" (or "/c") as the first word: compile USERS.TVO without a screen.
  bool compile = false;
  // /C --publish DIR: the directory the signed pair is published into.
  std::optional<std::string> publish;
};

// The exit code when the arguments were --help, --version, an unknown
// option, a --publish that does not go, or a first word that is no verb (so
// that a mistyped verb never starts the full-screen run); nothing when the
// manager is to run as `call` says. Words after the first are ignored, as
// the DOS program ignored them. Opens nothing.
std::optional<int> ReadCommandLine(int argc, char** argv, ManagerCall& call);

}  // namespace manager
