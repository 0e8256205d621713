// PBTAVO: brings USERS.TVO into this site's ProBoard user files.

#include "converter/converter_help.h"
#include "converter/converter_run.h"
#include "converter/index_rebuild.h"
#include "converter/show_log.h"
#include "converter/undo_run.h"
#include "platform/batch_main.h"
#include "platform/paths.h"

// ReadCommandLine either answers the call itself, and its value becomes the exit code, or leaves
// in `call` the pass to run. The passes started through `batch` run inside RunBatchMain; showing
// the log does not.
int main(int argc, char** argv) {
  converter::ConverterCall call;
  if (auto answered = converter::ReadCommandLine(argc, argv, call)) return *answered;
  const auto batch = [&](const std::function<int()>& run) {
    return platform::RunBatchMain("PBTAVO", argc, argv, call.quiet, run);
  };
  switch (call.pass) {
    case converter::ConverterPass::kShowLog:
      // Reads the log only: no lock, no settings made, nothing written.
      platform::SetProgramPath(argv[0]);
      return converter::ShowLog(call.shownEntries);
    case converter::ConverterPass::kRebuildIndex:
      return batch(converter::RunIndexRebuild);
    case converter::ConverterPass::kUndo:
      return batch(converter::RunUndo);
    case converter::ConverterPass::kForgetUndo:
      return batch(converter::RunForgetUndo);
    case converter::ConverterPass::kConvert:
      break;
  }
  // Of the cases above only kConvert leaves the switch by break, so this is the one pass that is
  // given call.options.
  return batch([&] { return converter::RunConverter(call.options); });
}
