// pbtavocf: edits the site converter's settings PBTAVO.CFG.

#include <cstdio>
#include <string>

#include "platform/interactive_main.h"
#include "settings-editor/settings_editor_help.h"
#include "settings-editor/settings_editor_run.h"

int main(int argc, char** argv) {
  if (auto answered = settings::ReadCommandLine(argc, argv)) return *answered;
  std::string closingLine;
  const int code =
      platform::RunInteractiveMain("PBTAVOCF", "PBTAVOCF needs a terminal", argc, argv,
                                   [&] { return settings::RunSettingsEditor(closingLine); });
  // Said once the full screen is gone, so it stays in the terminal.
  if (!closingLine.empty()) std::printf("%s\n", closingLine.c_str());
  return code;
}
