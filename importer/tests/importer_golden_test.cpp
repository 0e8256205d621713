// The importer's final screens, cell by cell: a run with its closing lines,
// and one refused for memory.

#include <gtest/gtest.h>

#include "import_fixture.h"
#include "importer/run_importer.h"
#include "test-support/golden_screen.h"

namespace importer::testing {
namespace {

using ImporterGolden = ImportDirectory;

TEST_F(ImporterGolden, RunWithItsClosingLines) {
  WriteDatabase({MakeStoredUser("Ann Existing", 1000005)});
  WriteBbsUsers({MakeBbsUser("Bob Dated", "12-31-30"), MakeBbsUser("Cid Undated"),
                 MakeBbsUser("Dorothea Constance Winterbottom", "06-30-27"), MakeBbsUser("")});

  ASSERT_EQ(Run(), 0);
  EXPECT_GOLDEN_SCREEN("importer/tests/golden/closing_lines.screen");
}

TEST_F(ImporterGolden, NotEnoughMemory) {
  WriteDatabase({MakeStoredUser("Ann Existing", 1000005)});
  WriteBbsUsers({MakeBbsUser("Bob Dated", "12-31-30"), MakeBbsUser("Cid Undated")});

  ASSERT_EQ(Run(ImportMemoryNeeded(3) - 1), 1);
  EXPECT_GOLDEN_SCREEN("importer/tests/golden/not_enough_memory.screen");
}

}  // namespace
}  // namespace importer::testing
