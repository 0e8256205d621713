#pragma once
// "Adding a new user": the name, subscription date and security of a new
// user, made a site operator with F3 if need be, a level applied with F2,
// and on F10 inserted into USERS.TDB at his place in name order, followed by
// his passwords report. Stays open for the next user until Esc.

#include "manager/user_rules.h"

namespace manager {

// The console window is the whole screen afterwards and the screen as it
// was before.
void AddUserScreen();

}  // namespace manager
