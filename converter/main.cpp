// PBTAVO: brings USERS.TVO into this site's ProBoard user files.

#include <cstdio>
#include <exception>

#include "converter/converter_run.h"
#include "platform/console.h"
#include "platform/io_error.h"
#include "platform/paths.h"

int main(int argc, char** argv) {
  (void)argc;
  platform::SetProgramPath(argv[0] ? argv[0] : "");
  platform::StartConsole();
  int code = 0;
  try {
    code = converter::RunConverter();
  } catch (const platform::IoError& e) {
    platform::EndConsole();
    platform::PrintScreenAsText();
    std::fprintf(stderr, "%s\n", e.Report().c_str());
    return e.Code();
  } catch (const std::exception& e) {
    platform::EndConsole();
    platform::PrintScreenAsText();
    std::fprintf(stderr, "PBTAVO: %s\n", e.what());
    return 1;
  }
  platform::EndConsole();
  platform::PrintScreenAsText();
  return code;
}
