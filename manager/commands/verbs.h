#pragma once
// tavomgr VERB ...: the verbs for scripts, beside the full-screen run and /C.

#include <string_view>

namespace manager::commands {

// list, show, add, set, delete, passwords, letter, publish.
bool IsVerb(std::string_view word);

// argv[1] is the verb. The exit code: 0, 1 for a refusal, 2 for a usage
// error, or the DOS run-time error number of a failed file operation.
int RunVerb(int argc, char** argv);

}  // namespace manager::commands
