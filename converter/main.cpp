// PBTAVO: brings USERS.TVO into this site's ProBoard user files.

#include "converter/converter_help.h"
#include "converter/converter_run.h"
#include "converter/index_rebuild.h"
#include "platform/batch_main.h"

int main(int argc, char** argv) {
  if (auto answered = converter::AnswerHelpOrVersion(argc, argv)) return *answered;
  const bool rebuild = converter::PassOf(argc, argv) == converter::ConverterPass::kRebuildIndex;
  return platform::RunBatchMain("PBTAVO", argc, argv,
                                rebuild ? converter::RunIndexRebuild : converter::RunConverter);
}
