#pragma once
// What every command of tavokeys leaves behind: its product on standard
// output and no half-written file. Its refusals are thrown as kit::Refusal and
// said by main, in one line behind "tavokeys: ".

#include <string>

namespace tavokeys {

// Every byte of the output checked, and its close: a line that never arrived
// (a full disk, a closed standard output) must not pass for one that did.
bool Print(const std::string& text, std::string& reason);

// Removes the file of DOS name `path`, if it can.
void EraseQuietly(const std::string& path);

}  // namespace tavokeys
