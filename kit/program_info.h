#pragma once
// The command line of every program, read one way (CLI11): --help and
// --version answered before anything is opened or created, the program's own
// options, and every other argument that begins with "-" refused, so that a
// mistyped option never starts a run on the files of the current directory.
// What is no option ("/C", whatever the DOS programs ignored, and all after
// "--") is left to the program as its words.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
}

namespace kit {

// Exit code of an unknown option, or of options that do not go together.
inline constexpr int kUsageExitCode = 2;

// "<program> <version>", "Last Compiled: <build date>" and the release's
// build text, one per line, as the programs' title screens show them.
std::string VersionText(std::string_view program);

class CommandLine {
 public:
  // `usage` is the usage line(s), "usage: tavomgr [/C]" ...; `help` the rest
  // of the --help text, after the usage.
  CommandLine(std::string_view program, std::string_view usage, std::string_view help);
  ~CommandLine();
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  // Where the program adds its own options before Read.
  CLI::App& Options();

  // --help (or -h, -?, /?) and --version are answered on standard output
  // (exit 0, 1 when the answer did not all arrive); an unknown option gets
  // its line and the usage on standard error (exit 2). Nothing when the
  // program is to run with what was read.
  std::optional<int> Read(int argc, char** argv);

  // The arguments that are no option, in their order.
  const std::vector<std::string>& Words() const { return words_; }

  // "<program>: <line>" and the usage on standard error; the exit code of a
  // usage error.
  int Refuse(std::string_view line) const;

 private:
  std::optional<int> Answer(int argc, char** argv);

  std::string program_;
  std::string usage_;
  std::string help_;
  std::unique_ptr<CLI::App> app_;
  bool helpAsked_ = false;
  bool versionAsked_ = false;
  std::vector<std::string> words_;
};

}  // namespace kit
