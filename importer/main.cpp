// ra2tavo: builds USERS.NEW from USERS.TDB and a BBS's USERS.BBS.

#include <cstdio>
#include <exception>

#include "importer/run_importer.h"
#include "platform/console.h"
#include "platform/io_error.h"
#include "platform/paths.h"

int main(int argc, char** argv) {
  platform::SetProgramPath(argc > 0 && argv[0] ? argv[0] : "");
  platform::StartConsole();
  int exitCode = 0;
  try {
    exitCode = importer::RunImporter();
  } catch (const platform::IoError& e) {
    // The screen shows how far the import came before the error.
    platform::EndConsole();
    platform::PrintScreenAsText();
    std::fprintf(stderr, "%s\n", e.Report().c_str());
    return e.Code();
  } catch (const std::exception& e) {
    platform::EndConsole();
    platform::PrintScreenAsText();
    std::fprintf(stderr, "RA2TAVO: %s\n", e.what());
    return 1;
  }
  platform::EndConsole();
  platform::PrintScreenAsText();
  return exitCode;
}
