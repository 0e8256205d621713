#pragma once
// The "Passwords List" window: a user's password for every site from 1 to
// SiteCount, eleven rows of five, scrolled with Up, Down, PgUp and PgDn until
// Esc. Changes nothing.

#include "kit/keys.h"

namespace manager {

// `baseKey`: BaseUserKey of the user's decoded key; `updateAction` his
// update action, which picks the site key for registered users.
void PasswordsList(kit::UserKey baseKey, int updateAction);

}  // namespace manager
