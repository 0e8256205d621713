#pragma once
// The refusals of a write of USERS.TDB, each one line: a name another user
// has, or a database another program has put in its place meanwhile.

#include <string_view>

#include "manager/user_database.h"

namespace manager::commands {

// Nothing for kWritten; a kit::Refusal otherwise. `name` is code page 437.
void RefuseUnless(WriteOutcome outcome, std::string_view name);

}  // namespace manager::commands
