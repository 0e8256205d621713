#pragma once
// The files of a converter site at site 12, for the tests that carry what
// the manager made on to pbtavo.

#include <string>

namespace manager::testing {

// The converter's settings for site 12, as its settings editor would write
// them: site number at 114, the network's scrambled tag at 125, the paths
// empty (the current directory).
std::string SiteSettings();

// CONFIG.PRO naming the directory of the ProBoard user files.
std::string ProBoardConfig(const std::string& userFiles);

}  // namespace manager::testing
