// tavomgr's command line without a verb: /C in either case, /C --publish
// DIR, the words the DOS program ignored, and what it refuses.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "manager/manager_help.h"
#include "test-support/command_line.h"

namespace manager {
namespace {

using Read = testsupport::CallHeard<ManagerCall>;

// Feeds the typed text to ReadCommandLine under the program name tavomgr. The result holds the
// parsed call beside what was heard: the answer, if the reader gave one, and the text on each
// stream.
Read ReadAsTavomgr(const std::string& typed) {
  return testsupport::ReadCallOf<ManagerCall>("tavomgr", typed, ReadCommandLine);
}

TEST(ManagerOptions, CompileAndPublishAreReadAsTheDosProgramReadThem) {
  struct Case {
    const char* typed;
    bool compile;
    std::optional<std::string> publish;
  };
  const Case cases[] = {
      {"", false, std::nullopt},
      {"/C", true, std::nullopt},
      {"/c ignored", true, std::nullopt},
      // Only the first word says compile.
      {"/X /C", false, std::nullopt},
      {"/C --publish /srv/www/tavo", true, "/srv/www/tavo"},
      {"--publish=www /c", true, "www"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const Read read = ReadAsTavomgr(c.typed);
    // No answer means that the reader let the run go on. With one, the fields of the call would
    // prove nothing, so the test stops here.
    ASSERT_EQ(read.heard.answered, std::nullopt) << read.heard.err;
    EXPECT_EQ(read.call.compile, c.compile);
    EXPECT_EQ(read.call.publish, c.publish);
  }
}

TEST(ManagerOptions, RefusalsSayWhyAboveTheUsage) {
  struct Case {
    const char* typed;
    const char* says;
  };
  // A word that starts with two dashes is not taken as the directory: the last row complains of
  // --x, the third of a missing value.
  const Case cases[] = {
      {"--publish www", "--publish goes with /C"},
      {"/X --publish www", "--publish goes with /C"},
      {"/C --publish", "--publish needs the directory to publish into"},
      {"frobnicate /C", "unknown verb frobnicate (--help shows what the program does)"},
      {"/C --publish --x", "unknown option --x (--help shows what the program does)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const Read read = ReadAsTavomgr(c.typed);
    EXPECT_EQ(read.heard.answered, 2);
    EXPECT_EQ(read.heard.out, "");
    // rfind from position 0 matches only at the very start, so a line printed ahead of the refusal
    // gives npos and fails.
    EXPECT_EQ(read.heard.err.rfind(std::string("tavomgr: ") + c.says + "\nusage: tavomgr", 0), 0u)
        << read.heard.err;
  }
}

}  // namespace
}  // namespace manager
