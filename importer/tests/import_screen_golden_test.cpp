// The importer's screen at the end of a run, cell by cell against its golden
// files: title box, labels, the three bars at their lengths and the result
// lines in their colours.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "import_fixture.h"
#include "importer/run_importer.h"
#include "test-support/golden_screen.h"

namespace importer::testing {
namespace {

class ImportScreenGolden : public ImportDirectory {};

TEST_F(ImportScreenGolden, EndOfARunMatchesItsGoldenFile) {
  struct Case {
    const char* golden;
    std::uint64_t freeMemory;
    int exitCode;
  };
  // Room for ten users: the memory bar shows the share the held users take.
  // Room for two: the run stops before it converts anything.
  const std::vector<Case> cases = {
      {"importer/tests/golden/end_of_run.screen", ImportMemoryNeeded(10), 0},
      {"importer/tests/golden/stopped_for_memory.screen", ImportMemoryNeeded(2), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    // The old console goes first: each puts back the backend it found.
    console.reset();
    console = std::make_unique<platform::ScriptedConsole>();
    WriteDatabase(
        {MakeStoredUser("JOHN SMITH", 1234567, 99, 3), MakeStoredUser("Ann Lee", 7654321)});
    WriteBbsUsers({MakeBbsUser("Zoe Adams", "05-17-59"), MakeBbsUser("john smith", "01-01-99", 5),
                   MakeBbsUser("Al Brown")});
    EXPECT_EQ(Run(c.freeMemory), c.exitCode);
    EXPECT_GOLDEN_SCREEN(c.golden);
  }
}

}  // namespace
}  // namespace importer::testing
