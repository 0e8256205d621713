#pragma once
// Writes USERS.TVO from the open UserFile: the tag, build-date and count
// packets, then one packet per user in file order.

namespace manager {

inline constexpr char kCompiledTempName[] = "~USERS.TVO";

// Interactive: the "Compiling File" box, then "File Compiled" until a key.
// An empty database writes nothing and leaves an older USERS.TVO alone.
void CompileDatabase(bool interactive);

}  // namespace manager
