#pragma once
// "Users List": the administrator's working view of USERS.TDB. A window of
// names in file order paged eighteen at a time straight from UserFile, never
// loaded; incremental search by typing; marks set by hand or by ranges of
// values; the group update and group delete of the marked users; the
// information screen of the highlighted user.

namespace manager {

// Runs until Esc, or until a group delete has removed the last user, and
// leaves the screen as it found it.
void UsersList();

}  // namespace manager
