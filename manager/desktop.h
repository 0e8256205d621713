#pragma once
// The background of the interactive run.

#include <string>

namespace manager {

std::string TitleText();

// Title bar, shaded desktop, "Last Compiled" and the date in the bottom bar.
void Desktop();

}  // namespace manager
