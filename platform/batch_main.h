#pragma once
// What the run time did around a batch program (the converter, the importer):
// the console is started (live on a terminal), the final screen is left on
// standard output however the run ends (in colour on a terminal, as text
// otherwise), and a run-time error becomes its one-line report and its exit
// code.

#include <functional>
#include <string_view>

namespace platform {

// `name` prefixes the line of an unexpected failure ("PBTAVO: ...").
int RunBatchMain(std::string_view name, int argc, char** argv, const std::function<int()>& run);

}  // namespace platform
