#pragma once
// The signed pair put where the sites fetch it: a directory that a web
// server serves, or a share the sites mount. First USERS.<SEQUENCE>.TVO (the
// sequence of its USERS.SIG), then USERS.SIG, each written under a temporary
// name, synced and renamed into place with the directory synced, so that a
// site that reads USERS.SIG first always finds the compiled file it names.
// The previous pair's compiled file stays for a site in the middle of a
// fetch; older ones are removed.

#include <string>

namespace manager {

// Publishes USERS.TVO and USERS.SIG of the current directory into
// `directory`. Empty when published; otherwise the one line that refused it,
// with `directory` as it was: an unsigned compile, a USERS.TVO that its
// USERS.SIG does not sign (checked under the signing key), a directory that
// cannot be written.
std::string PublishPair(const std::string& directory);

// `name` in `directory`.
std::string PublishedFileOf(const std::string& directory, const std::string& name);

}  // namespace manager
