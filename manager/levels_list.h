#pragma once
// The "Levels" window: the level lines of TAVOMGR.CFG in two columns of 19,
// one to be chosen with the bar.

#include <string>

namespace manager {

// On a choice `text` becomes the chosen line's level number text; after Esc,
// or with no level lines, it stays as it was.
void LevelsList(std::string& text);

}  // namespace manager
