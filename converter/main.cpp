// PBTAVO: brings USERS.TVO into this site's ProBoard user files.

#include "converter/converter_help.h"
#include "converter/converter_run.h"
#include "platform/batch_main.h"

int main(int argc, char** argv) {
  if (auto answered = converter::AnswerHelpOrVersion(argc, argv)) return *answered;
  return platform::RunBatchMain("PBTAVO", argc, argv, converter::RunConverter);
}
