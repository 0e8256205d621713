// RA2TAVO: builds USERS.NEW from USERS.TDB and a BBS's USERS.BBS.

#include "importer/importer_help.h"
#include "importer/run_importer.h"
#include "platform/batch_main.h"

int main(int argc, char** argv) {
  if (auto answered = importer::AnswerHelpOrVersion(argc, argv)) return *answered;
  return platform::RunBatchMain("RA2TAVO", argc, argv, [] { return importer::RunImporter(); });
}
