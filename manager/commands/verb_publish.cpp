// tavomgr publish: the signed pair of the last compile put where the sites
// fetch it, as /C --publish puts it.

#include <CLI/CLI.hpp>
#include <string>

#include "kit/refusal.h"
#include "manager/commands/verb.h"
#include "manager/publish.h"

namespace manager::commands {
namespace {

class PublishVerb : public Verb {
 public:
  CLI::App* Define(CLI::App& app) override {
    CLI::App* publish = app.add_subcommand(
        "publish", "Puts USERS.TVO and USERS.SIG where the sites fetch them (pbtavo --fetch)");
    publish->add_option("directory", directory_, "the directory a web server or a share serves")
        ->required();
    return publish;
  }

  // No lock on USERS.TDB: only the compile's two files are read, and a
  // compile under way meanwhile makes them disagree, which is refused.
  int Run() override {
    if (std::string refusal = PublishPair(directory_); !refusal.empty()) {
      throw kit::Refusal(refusal);
    }
    return 0;
  }

 private:
  std::string directory_;
};

}  // namespace

std::unique_ptr<Verb> MakePublishVerb() {
  return std::make_unique<PublishVerb>();
}

}  // namespace manager::commands
