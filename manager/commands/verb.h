#pragma once
// One verb of tavomgr for scripts: its options on the command line (CLI11)
// and its run. A verb never needs a terminal and never draws a screen; its
// output is UTF-8 on standard output, a refusal one line on standard error.

#include <memory>

namespace CLI {
class App;
}

namespace manager::commands {

class Verb {
 public:
  virtual ~Verb() = default;
  // Adds the verb as a subcommand of `app`, with its options.
  virtual CLI::App* Define(CLI::App& app) = 0;
  // The exit code; a refusal is thrown as a kit::Refusal.
  virtual int Run() = 0;
};

std::unique_ptr<Verb> MakeListVerb();
std::unique_ptr<Verb> MakeShowVerb();
std::unique_ptr<Verb> MakeAddVerb();
std::unique_ptr<Verb> MakeSetVerb();
std::unique_ptr<Verb> MakeDeleteVerb();
std::unique_ptr<Verb> MakePasswordsVerb();
std::unique_ptr<Verb> MakeLetterVerb();
std::unique_ptr<Verb> MakePublishVerb();

}  // namespace manager::commands
