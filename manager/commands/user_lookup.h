#pragma once
// A user named on the command line, found by halving (USERS.TDB is kept in
// name order): his exact Name in any letter case, or the one site operator
// whose name it is without the site tag.

#include <cstdint>
#include <string_view>

#include "formats/user_record.h"

namespace manager::commands {

// `name` is UTF-8. The record number; a refusal when there is no such user,
// or when the name is that of several site operators (then the one meant is
// named with his tag).
std::int64_t LookUpUser(std::string_view name);

// Record n of UserFile, which then stands just behind it.
formats::UserRecord ReadUserAt(std::int64_t n);

}  // namespace manager::commands
