#pragma once
// What the run time did around a batch program (the converter, the importer):
// the console is started (live on a terminal), the final screen is left on
// standard output however the run ends (in colour on a terminal, as text
// otherwise), and a run-time error becomes its one-line report and its exit
// code.

#include <functional>
#include <string>
#include <string_view>

namespace platform {

// The colour (yellow) in which the batch programs draw a line the operator
// must read even after a run that ended well.
inline constexpr int kWarningColour = 14;

// A line (UTF-8) that a batch program leaves on standard output after its
// final screen once its run ends with exit code 0 - a listing, plain and
// without colour, one line each, for a pager, grep or wc -l; a quiet run
// prints them too.
void PrintAfterScreen(std::string_view line);

// `name` prefixes the line of an unexpected failure ("PBTAVO: ..."). A
// `quiet` run (-q, for a run from cron that mails whatever it prints) has no
// live screen, and after a run that ends well nothing on standard output but
// the lines drawn in kWarningColour; a run that ends otherwise leaves its
// whole final screen, as ever. What the program logs is the same.
int RunBatchMain(std::string_view name, int argc, char** argv, bool quiet,
                 const std::function<int()>& run);

}  // namespace platform
