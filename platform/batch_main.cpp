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

}  // namespace

int RunBatchMain(std::string_view name, int argc, char** argv, const std::function<int()>& run) {
  SetProgramPath(argc > 0 && argv[0] != nullptr ? argv[0] : "");
  StartBatchConsole();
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
  LeaveScreen();
  return code;
}

}  // namespace platform
