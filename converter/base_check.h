#pragma once
// Record k of each of the five user files belongs to the same user and index
// entry k names record k. Files whose record counts differ have been damaged
// (a crash of the BBS, one file restored by hand): converting them would
// stop half-way at a record that is not there, or append a new user at
// another user's place. Such a base is refused before the first write.

#include <string>

#include "converter/user_files.h"

namespace converter {

// Empty when the five open files hold as many records each; otherwise the
// one line that says which file holds how many (by host path) and that the
// base must be repaired first.
std::string BaseDamage(UserFiles& files);

}  // namespace converter
