#include "kit/program_info.h"

#include <CLI/CLI.hpp>
#include <cstdio>

#include "kit/keys.h"

namespace kit {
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

// How CLI11 words a flag given a value.
constexpr const char* kFlagOverride = " was given a disallowed flag override";

bool IsOption(const std::string& argument) {
  return !argument.empty() && argument.front() == '-';
}

// CLI11 names a flag given a value ("--version=2") by its name alone; the
// user is shown the argument as he typed it.
std::string TypedArgument(int argc, char** argv, const std::string& name) {
  for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
    std::string argument = argv[i];
    if (argument.rfind("--" + name + "=", 0) == 0) return argument;
  }
  return "--" + name;
}

// The line of an option the program does not know, with the usage below.
int RefuseUnknown(int argc, char** argv, const std::string& option, std::string_view usage) {
  (void)std::fprintf(stderr, "%s: unknown option %s (--help shows what the program does)\n",
                     ShownName(argc, argv).c_str(), option.c_str());
  Print(stderr, usage);
  return kUsageExitCode;
}

}  // namespace

std::string VersionText(std::string_view program) {
  // The build date is unpacked in the date order KitInit sets.
  KitInit();
  const BuildTexts build = UnpackBuildInfo(BuildInfo());
  // The version comes out of UnpackBuildInfo plain; the date and third line are still scrambled.
  return std::string(program) + " " + build.version +
         "\nLast Compiled: " + UnscrambleText(build.buildDate) + "\n" +
         UnscrambleText(build.thirdLine) + "\n";
}

CommandLine::CommandLine(std::string_view program, std::string_view usage, std::string_view help)
    : program_(program),
      usage_(usage),
      help_(help),
      app_(std::make_unique<CLI::App>(std::string(), program_)) {
  // The texts are the programs' own, printed by Answer; CLI11 only reads.
  app_->set_help_flag();
  app_->allow_extras();
  app_->add_flag("--help,-h,-?", helpAsked_)->disable_flag_override();
  app_->add_flag("--version", versionAsked_)->disable_flag_override();
}

CommandLine::~CommandLine() = default;

CLI::App& CommandLine::Options() {
  return *app_;
}

std::optional<int> CommandLine::Read(int argc, char** argv) {
  try {
    app_->parse(argc, argv);
  } catch (const CLI::ArgumentMismatch& e) {
    const std::string what = e.what();
    if (what.find(kFlagOverride) == std::string::npos) return Refuse(what);
    // A flag given a value is no option of the program.
    return RefuseUnknown(argc, argv, TypedArgument(argc, argv, what.substr(0, what.find(' '))),
                         usage_);
  } catch (const CLI::ParseError& e) {
    return Refuse(e.what());
  }
  return Answer(argc, argv);
}

std::optional<int> CommandLine::Answer(int argc, char** argv) {
  // What CLI11 left, in order: "--", the words and the unknown options.
  bool ended = false;
  std::optional<std::string> unknown;
  for (const std::string& argument : app_->remaining()) {
    if (!ended && argument == "--") {
      ended = true;
      continue;
    }
    // Not an option, and yet the DOS way of asking for help.
    if (!ended && argument == "/?") helpAsked_ = true;
    if (!ended && IsOption(argument)) {
      if (!unknown) unknown = argument;
      continue;
    }
    words_.push_back(argument);
  }
  if (helpAsked_) {
    Print(stdout, usage_);
    (void)std::fputc('\n', stdout);
    Print(stdout, help_);
    return Answered();
  }
  if (versionAsked_) {
    Print(stdout, VersionText(program_));
    return Answered();
  }
  if (unknown) return RefuseUnknown(argc, argv, *unknown, usage_);
  return std::nullopt;
}

int CommandLine::Refuse(std::string_view line) const {
  (void)std::fprintf(stderr, "%s: %.*s\n", program_.c_str(), static_cast<int>(line.size()),
                     line.data());
  Print(stderr, usage_);
  return kUsageExitCode;
}

}  // namespace kit
