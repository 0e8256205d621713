#pragma once
// Writes USERS.TVO from the open UserFile: the tag, build-date and count
// packets, then one packet per user in file order.

#include <string>

namespace manager {

inline constexpr char kCompiledTempName[] = "~USERS.TVO";
// The refusal of a database without users, whole as it stands.
inline constexpr char kNoUsersToCompile[] = "USERS.TDB holds no users; USERS.TVO was not written";

// Interactive: the "Compiling File" box, then "File Compiled" until a key.
// An empty database is refused (kNoUsersToCompile, in a box when
// interactive) and leaves an older USERS.TVO and USERS.SIG alone.
// With a signing key (see compile_signing.h) USERS.SIG follows USERS.TVO.
// Gives the one line that refused the compile (a signing key that cannot
// be used; shown in a red box when interactive), empty when it ran.
std::string CompileDatabase(bool interactive);

}  // namespace manager
