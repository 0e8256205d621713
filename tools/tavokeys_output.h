#pragma once
// What every command of tavokeys says and leaves behind: its refusals in one
// line, its product on standard output, and no half-written file.

#include <string>

namespace tavokeys {

inline constexpr int kRefused = 1;

// "tavokeys: " + message on standard error; gives kRefused.
int Refuse(const std::string& message);

// Every byte of the output checked, and its close: a line that never arrived
// (a full disk, a closed standard output) must not pass for one that did.
bool Print(const std::string& text, std::string& reason);

// Removes the file of DOS name `path`, if it can.
void EraseQuietly(const std::string& path);

}  // namespace tavokeys
