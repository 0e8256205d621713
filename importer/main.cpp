// RA2TAVO: builds USERS.NEW from USERS.TDB and a BBS's USERS.BBS.

#include "importer/importer_help.h"
#include "importer/run_importer.h"
#include "platform/batch_main.h"

int main(int argc, char** argv) {
  bool quiet = false;
  if (auto answered = importer::ReadCommandLine(argc, argv, quiet)) return *answered;
  return platform::RunBatchMain("RA2TAVO", argc, argv, quiet,
                                [] { return importer::RunImporter(); });
}
