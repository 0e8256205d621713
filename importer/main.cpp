// RA2TAVO: builds USERS.NEW from USERS.TDB and a BBS's USERS.BBS.

#include "importer/run_importer.h"
#include "platform/batch_main.h"

int main(int argc, char** argv) {
  return platform::RunBatchMain("RA2TAVO", argc, argv, [] { return importer::RunImporter(); });
}
