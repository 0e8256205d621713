#include "platform/program_info.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace platform {
namespace {

// A failed write stays in the stream's error flag, which Answered reads.
void Print(std::FILE* stream, std::string_view text) {
  (void)std::fwrite(text.data(), 1, text.size(), stream);
  if (!text.empty() && text.back() != '\n') (void)std::fputc('\n', stream);
}

// The answer is the program's whole output: one that did not all arrive
// (a full disk, a closed pipe) is a failed run.
int Answered() {
  return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
}

// The program name as the user typed it, for the line that names the bad
// option.
std::string ShownName(int argc, char** argv) {
  std::string name = argc > 0 && argv[0] != nullptr ? argv[0] : "";
  const std::size_t slash = name.find_last_of('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  return name;
}

}  // namespace

namespace {

bool IsHelp(std::string_view argument) {
  return argument == "--help" || argument == "-h" || argument == "-?" || argument == "/?";
}

}  // namespace

std::optional<int> AnswerProgramInfo(int argc, char** argv, const ProgramInfo& info) {
  for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--") break;
    if (IsHelp(argument)) {
      Print(stdout, info.usage);
      (void)std::fputc('\n', stdout);
      Print(stdout, info.help);
      return Answered();
    }
    // "/C" and whatever else the DOS programs ignored go to the program.
    if (argument.empty() || argument.front() != '-') continue;
    if (std::find(info.options.begin(), info.options.end(), argument) != info.options.end())
      continue;
    if (argument == "--version") {
      Print(stdout, info.version ? info.version() : std::string());
      return Answered();
    }
    (void)std::fprintf(stderr, "%s: unknown option %s (--help shows what the program does)\n",
                       ShownName(argc, argv).c_str(), std::string(argument).c_str());
    Print(stderr, info.usage);
    return kUsageExitCode;
  }
  return std::nullopt;
}

}  // namespace platform
