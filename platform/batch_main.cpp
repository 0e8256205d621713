#include "platform/batch_main.h"

#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "platform/console.h"
#include "platform/io_error.h"
#include "platform/paths.h"

namespace platform {

namespace {

// The screen shows how far the run came, also when it was cut short.
void LeaveScreen() {
  EndConsole();
  PrintFinalScreen();
}

bool AskedForQuiet(int argc, char** argv) {
  for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--") break;
    for (std::string_view option : kQuietOptions) {
      if (argument == option) return true;
    }
  }
  return false;
}

}  // namespace

int RunBatchMain(std::string_view name, int argc, char** argv, const std::function<int()>& run) {
  SetProgramPath(argc > 0 && argv[0] != nullptr ? argv[0] : "");
  const bool quiet = AskedForQuiet(argc, argv);
  if (quiet) {
    StartHeadlessConsole();
  } else {
    StartBatchConsole();
  }
  int code = 0;
  try {
    code = run();
  } catch (const IoError& e) {
    LeaveScreen();
    std::fprintf(stderr, "%s\n", e.Report().c_str());
    return e.Code();
  } catch (const std::bad_alloc&) {
    LeaveScreen();
    std::fprintf(stderr, "%s: not enough memory\n", std::string(name).c_str());
    return 1;
  } catch (const std::exception& e) {
    LeaveScreen();
    std::fprintf(stderr, "%s: %s\n", std::string(name).c_str(), e.what());
    return 1;
  }
  if (quiet && code == 0) {
    EndConsole();
    PrintRowsInColour(kWarningColour);
    return code;
  }
  LeaveScreen();
  return code;
}

}  // namespace platform
