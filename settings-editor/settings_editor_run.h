#pragma once
// pbtavocf from start to end: the settings loaded (or a new file made), the
// main screen, the question whether to save, the screen given back.

#include <string>

#include "platform/interactive_main.h"

namespace settings {

// `closingLine` receives the one line to show once the terminal is given
// back (empty when there is nothing to say).
platform::InteractiveResult RunSettingsEditor(std::string& closingLine);

// Empty when the site key table the converter will read holds a key for
// `site`; otherwise the line that says the converter will refuse to run.
// The table is looked for beside PBTAVO.CFG, in the current directory.
std::string SiteKeyWarning(int site);

}  // namespace settings
