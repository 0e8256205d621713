#pragma once
// String capabilities of the loaded terminal description, for the live
// terminal and for the final screen in colour alike.

namespace platform::detail {

// The capability `name` as the description has it (padding included), or
// nullptr where the description has none: absent, cancelled, or not a string.
const char* TerminfoString(const char* name);

}  // namespace platform::detail
