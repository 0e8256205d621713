#include "platform/batch_main.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <utility>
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

// The lines one after the other, each ended by its newline, in pieces of
// about a MiB: a dry run's listing of a large site is a million lines, and a
// string of its own for each, then one more holding all of them, would
// weigh several times what is printed.
constexpr std::size_t kTextPieceBytes = std::size_t(1) << 20;

std::vector<std::string>& TextAfterScreen() {
  static std::vector<std::string> pieces;
  return pieces;
}

bool PrintLinesAfterScreen() {
  std::vector<std::string> pieces = std::move(TextAfterScreen());
  TextAfterScreen().clear();
  if (pieces.empty()) return true;
  errno = 0;
  for (const std::string& piece : pieces) {
    if (std::fwrite(piece.data(), 1, piece.size(), stdout) != piece.size()) return false;
  }
  return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

}  // namespace

void PrintAfterScreen(std::string_view line) {
  std::vector<std::string>& pieces = TextAfterScreen();
  if (pieces.empty() || pieces.back().capacity() - pieces.back().size() < line.size() + 1) {
    pieces.emplace_back().reserve(std::max(kTextPieceBytes, line.size() + 1));
  }
  pieces.back() += line;
  pieces.back() += '\n';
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
