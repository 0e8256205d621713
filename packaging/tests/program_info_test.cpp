// --help, --version and unknown options of every built program, run as a
// newcomer runs them: in an empty directory, which must stay empty.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "test-support/temp_directory.h"

namespace {

struct Outcome {
  // -1 equals neither of the statuses the tests expect, 0 and 2, so a run without a proper end
  // cannot pass for one.
  int status = -1;
  std::string out, err;
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Programs() {
  std::vector<std::string> programs = {"tavomgr", "pbtavo", "ra2tavo", "tavokeys"};
#ifdef TAVO_HAS_PBTAVOCF
  programs.push_back("pbtavocf");
#endif
  return programs;
}

// The release's build date as the programs show it, DD-MM-YYYY.
std::string ShownReleaseDate() {
  const std::string date = TAVO_RELEASE_DATE;  // MM-DD-YYYY
  // Takes the day from characters 3 and 4, the month from 0 and 1 and the year from 6 on.
  return date.substr(3, 2) + "-" + date.substr(0, 2) + "-" + date.substr(6);
}

class ProgramInfo : public ::testing::Test {
 protected:
  // Runs the program in the empty directory, without a terminal; its output
  // goes elsewhere.
  Outcome Run(const std::string& program, const std::string& arguments) {
    // The paths are quoted, the arguments are not: the shell splits "/C --help" into two, and the
    // options with a ? bring their own quotes so that it is not taken as a file pattern. If cd
    // fails, && keeps the program from running elsewhere.
    const std::string command = "cd '" + empty_.Path() + "' && '" + TAVO_BIN_DIR + "/" + program +
                                "' " + arguments + " </dev/null >'" + (output_ / "out") + "' 2>'" +
                                (output_ / "err") + "'";
    Outcome run;
    const int raw = std::system(command.c_str());
    // False when std::system itself failed or a signal ended the shell.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = Slurp(output_ / "out");
    run.err = Slurp(output_ / "err");
    return run;
  }
  bool EmptyDirectoryStaysEmpty() const { return std::filesystem::is_empty(empty_.Path()); }

  // Shared by all runs of one test, so a file left by one program also shows in the checks after
  // later ones; out and err are overwritten by each run.
  testsupport::TempDirectory empty_;
  testsupport::TempDirectory output_;
};

TEST_F(ProgramInfo, HelpSaysWhatTheProgramDoesAndTouchesNothing) {
  // "/C" before it must not start a compile, nor a "--" option after it a run.
  for (const std::string arguments :
       {"--help", "/C --help", "--help --bogus", "-h", "'-?'", "'/?'"}) {
    for (const std::string& program : Programs()) {
      const Outcome run = Run(program, arguments);
      std::string what = program + " ";
      what += arguments;
      EXPECT_EQ(run.status, 0) << what;
      EXPECT_EQ(run.err, "") << what;
      // rfind from position 0 can match only at the start, so nothing may come before the usage
      // line.
      EXPECT_EQ(run.out.rfind("usage: " + program, 0), 0u) << what << "\n" << run.out;
      for (const char* part : {"Exit status:", "tavo-files(5)"}) {
        EXPECT_NE(run.out.find(part), std::string::npos) << what << " lacks " << part;
      }
      EXPECT_NE(run.out.find(program + "(1)"), std::string::npos) << what;
      EXPECT_TRUE(EmptyDirectoryStaysEmpty()) << what;
    }
  }
}

// Each program's help fits an 80-column terminal.
TEST_F(ProgramInfo, HelpLinesFitTheTerminal) {
  for (const std::string& program : Programs()) {
    const std::string help = Run(program, "--help").out;
    std::size_t start = 0;
    // `end` stands on the newline, so end - start is the line's length in bytes without it, and
    // exactly 80 passes.
    for (std::size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1) {
      EXPECT_LE(end - start, 80u) << program << ": " << help.substr(start, end - start);
    }
  }
}

TEST_F(ProgramInfo, VersionGivesTheReleaseAndItsBuildDate) {
  for (const std::string& program : Programs()) {
    const Outcome run = Run(program, "--version");
    EXPECT_EQ(run.status, 0) << program;
    EXPECT_EQ(run.err, "") << program;
    // The whole output is compared, line ends included, so one extra blank line fails too.
    EXPECT_EQ(run.out, program + " " + TAVO_RELEASE_VERSION + "\nLast Compiled: " +
                           ShownReleaseDate() + "\n" + TAVO_RELEASE_TEXT + "\n");
    EXPECT_TRUE(EmptyDirectoryStaysEmpty()) << program;
  }
}

TEST_F(ProgramInfo, UnknownOptionsAreRefusedWithTheUsageAndTouchNothing) {
  for (const std::string arguments :
       {"--x", "/C --x", "--Help", "--version=2", "-x", "-H", "-", "/C -c"}) {
    for (const std::string& program : Programs()) {
      const Outcome run = Run(program, arguments);
      std::string what = program + " ";
      what += arguments;
      EXPECT_EQ(run.status, 2) << what;
      EXPECT_EQ(run.out, "") << what;
      // Cuts off what stands before the first dash: for "/C --x" the message must name "--x", not
      // the /C.
      const std::string option = arguments.substr(arguments.find('-'));
      const std::string says = program + ": unknown option ";
      EXPECT_EQ(run.err.rfind(says + option, 0), 0u) << what << run.err;
      // The newline in front asks for the usage on a line of its own, below the message.
      EXPECT_NE(run.err.find("\nusage: " + program), std::string::npos) << what << run.err;
      EXPECT_TRUE(EmptyDirectoryStaysEmpty()) << what;
    }
  }
}

}  // namespace
