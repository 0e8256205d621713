#pragma once
// A user's passwords for the sites 1 to SiteCount, as the passwords window
// and the report show them. The site keys are read from SITEKEYS.CFG the
// first time a password is asked for, not at start-up: the manager keeps its
// users and compiles without them.

#include <string>

#include "kit/keys.h"

namespace manager {

// Loads the site key table when it is not loaded yet. On a refusal shows a
// message box, puts the refusal on the status line and returns false.
bool SiteKeysReady();
// The same without a box: on a refusal `error` holds its one line, with the
// fix.
bool LoadSiteKeysOnce(std::string& error);
// The table loaded; empty before a load or after a refusal.
const kit::SiteKeys& LoadedSiteKeys();

// The site's password for a user of this update action (the second key's
// for actions 2 and 4, as the converter writes it), or seven dashes for a
// site the table has no key for, so that the columns of the list stay in
// place.
std::string ShownPassword(kit::UserKey baseKey, int site, int updateAction);

// The site number right-aligned in three characters, ": ", the password and
// three spaces: 15 characters.
std::string PasswordEntry(kit::UserKey baseKey, int site, int updateAction);

// Forgets the loaded table (for tests that change SITEKEYS.CFG).
void ForgetSiteKeys();

}  // namespace manager
