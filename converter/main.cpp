// PBTAVO: brings USERS.TVO into this site's ProBoard user files.

#include <string_view>

#include "converter/converter_help.h"
#include "converter/converter_run.h"
#include "converter/index_rebuild.h"
#include "converter/show_log.h"
#include "converter/undo_run.h"
#include "platform/batch_main.h"

int main(int argc, char** argv) {
  // Reads the log only: no lock, no settings made, nothing written.
  if (argc >= 2 && std::string_view(argv[1]) == "--show-log") return converter::ShowLog(argc, argv);
  if (auto answered = converter::AnswerHelpOrVersion(argc, argv)) return *answered;
  const converter::RunOptions options = converter::RunOptionsOf(argc, argv);
  switch (converter::PassOf(argc, argv)) {
    case converter::ConverterPass::kRebuildIndex:
      return platform::RunBatchMain("PBTAVO", argc, argv, converter::RunIndexRebuild);
    case converter::ConverterPass::kUndo:
      return platform::RunBatchMain("PBTAVO", argc, argv, converter::RunUndo);
    case converter::ConverterPass::kForgetUndo:
      return platform::RunBatchMain("PBTAVO", argc, argv, converter::RunForgetUndo);
    case converter::ConverterPass::kConvert:
      break;
  }
  return platform::RunBatchMain("PBTAVO", argc, argv,
                                [&] { return converter::RunConverter(options); });
}
