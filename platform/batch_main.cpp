#include "platform/batch_main.h"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/io_error.h"
#include "platform/paths.h"

namespace platform {

namespace {

// The screen shows how far the run came, also when it was cut short. False
// when it did not reach standard output (a full disk under a redirection),
// with errno saying why where the system told.
bool LeaveScreen() {
  EndConsole();
  return PrintFinalScreen();
}

// A run that did its work but whose report was lost ends as a failed write
// does, so that cron and scripts hear of it.
int LostScreen(int err) {
  const IoError lost(err == 0 ? kDiskWriteError : DosErrorFromErrno(err), "standard output");
  (void)std::fprintf(stderr, "%s\n", lost.Report().c_str());
  return lost.Code();
}

std::vector<std::string>& LinesAfterScreen() {
  static std::vector<std::string> lines;
  return lines;
}

bool PrintLinesAfterScreen() {
  std::string text;
  for (const std::string& line : LinesAfterScreen()) text += line + "\n";
  LinesAfterScreen().clear();
  errno = 0;
  return text.empty() || (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0 &&
                          !std::ferror(stdout));
}

}  // namespace

void PrintAfterScreen(std::string line) {
  LinesAfterScreen().push_back(std::move(line));
}

int RunBatchMain(std::string_view name, int argc, char** argv, bool quiet,
                 const std::function<int()>& run) {
  SetProgramPath(argc > 0 && argv[0] != nullptr ? argv[0] : "");
  if (quiet) {
    StartHeadlessConsole();
  } else {
    StartBatchConsole();
  }
  int code = 0;
  // The messages on the way out go to standard error; if that fails too,
  // the exit code is all that is left to say it.
  try {
    code = run();
  } catch (const IoError& e) {
    (void)LeaveScreen();
    (void)std::fprintf(stderr, "%s\n", e.Report().c_str());
    return e.Code();
  } catch (const std::bad_alloc&) {
    (void)LeaveScreen();
    (void)std::fprintf(stderr, "%s: not enough memory\n", std::string(name).c_str());
    return 1;
  } catch (const std::exception& e) {
    (void)LeaveScreen();
    (void)std::fprintf(stderr, "%s: %s\n", std::string(name).c_str(), e.what());
    return 1;
  }
  if (quiet && code == 0) {
    EndConsole();
    if (!PrintRowsInColour(kWarningColour) || !PrintLinesAfterScreen()) return LostScreen(errno);
    return code;
  }
  if (!LeaveScreen() && code == 0) return LostScreen(errno);
  if (code == 0 && !PrintLinesAfterScreen()) return LostScreen(errno);
  return code;
}

}  // namespace platform
