// The one way every program reads its command line: help and version
// answered, unknown options refused, the program's own options read, and
// the words the DOS programs ignored left to the program.

#include "test-support/command_line.h"

#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <vector>

#include "kit/program_info.h"

namespace kit {
namespace {

constexpr const char* kUsage = "usage: demo [--go] [--take X]";
constexpr const char* kHelp = "What demo does.";
const std::string kHelpAnswer = std::string(kUsage) + "\n\n" + kHelp + "\n";
const std::string kUsageLine = std::string(kUsage) + "\n";

std::string Unknown(const std::string& option) {
  return "demo: unknown option " + option + " (--help shows what the program does)\n" + kUsageLine;
}

struct Read {
  testsupport::CommandLineHeard heard;
  std::vector<std::string> words;
  bool go = false;
  std::optional<std::string> taken;
};

Read ReadAsDemo(const std::string& typed) {
  Read read;
  read.heard = testsupport::ReadCommandLineOf("demo", typed, [&read](int argc, char** argv) {
    CommandLine line("demo", kUsage, kHelp);
    line.Options().add_flag("--go", read.go)->disable_flag_override();
    line.Options()
        .add_option_function<std::string>("--take",
                                          [&read](const std::string& value) { read.taken = value; })
        ->expected(0, 1)
        ->default_str("");
    const std::optional<int> answered = line.Read(argc, argv);
    read.words = line.Words();
    return answered;
  });
  return read;
}

TEST(CommandLine, AnswersRefusesOrLeavesTheRunItsWords) {
  struct Case {
    const char* typed;
    std::optional<int> answered;
    std::string out, err;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"", std::nullopt, "", "", {}},
      // What the DOS programs ignored stays, in its order.
      {"/C --go ignored", std::nullopt, "", "", {"/C", "ignored"}},
      // After "--" every word is the program's, even one that looks like an
      // option or a question.
      {"--go -- -x /? --help", std::nullopt, "", "", {"-x", "/?", "--help"}},
      {"--help", 0, kHelpAnswer, "", {}},
      {"-h", 0, kHelpAnswer, "", {}},
      {"-?", 0, kHelpAnswer, "", {}},
      {"/?", 0, kHelpAnswer, "", {}},
      {"/C --help --bogus", 0, kHelpAnswer, "", {}},
      // A question is answered wherever it stands.
      {"--bogus --help", 0, kHelpAnswer, "", {}},
      {"--version", 0, VersionText("demo"), "", {}},
      {"--x foo", 2, "", Unknown("--x"), {}},
      {"/C -c", 2, "", Unknown("-c"), {}},
      {"-", 2, "", Unknown("-"), {}},
      {"--Help", 2, "", Unknown("--Help"), {}},
      // A flag given a value is no option the program knows, as typed.
      {"--version=2", 2, "", Unknown("--version=2"), {}},
      {"--go=yes", 2, "", Unknown("--go=yes"), {}},
      {"--take a --take b",
       2,
       "",
       "demo: --take: At Most 1 required but received 2\n" + kUsageLine,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const Read read = ReadAsDemo(c.typed);
    EXPECT_EQ(read.heard.answered, c.answered);
    EXPECT_EQ(read.heard.out, c.out);
    EXPECT_EQ(read.heard.err, c.err);
    if (!c.answered) {
      EXPECT_EQ(read.words, c.words);
    }
  }
}

TEST(CommandLine, GivesTheProgramItsOwnOptions) {
  const Read given = ReadAsDemo("/C --take /srv/www --go");
  EXPECT_EQ(given.heard.answered, std::nullopt) << given.heard.err;
  EXPECT_TRUE(given.go);
  EXPECT_EQ(given.taken, "/srv/www");
  EXPECT_EQ(given.words, std::vector<std::string>{"/C"});
  // A value left out is the program's to refuse in words of its own; one
  // that looks like an option is not taken for the value.
  const Read empty = ReadAsDemo("--take");
  EXPECT_EQ(empty.heard.answered, std::nullopt);
  EXPECT_EQ(empty.taken, "");
  const Read option = ReadAsDemo("--take --go");
  EXPECT_EQ(option.taken, "");
  EXPECT_TRUE(option.go);
  const Read absent = ReadAsDemo("--go");
  EXPECT_EQ(absent.taken, std::nullopt);
}

TEST(CommandLine, RefusalNamesTheProgramAndGivesTheUsage) {
  const testsupport::CommandLineHeard heard =
      testsupport::ReadCommandLineOf("demo", "", [](int, char**) {
        return std::optional<int>(CommandLine("demo", kUsage, kHelp).Refuse("--go goes alone"));
      });
  EXPECT_EQ(heard.answered, kUsageExitCode);
  EXPECT_EQ(heard.err, "demo: --go goes alone\n" + kUsageLine);
}

}  // namespace
}  // namespace kit
