// pbtavo -q, as cron runs it: a run that ends well prints nothing but its
// warnings, a refused one its whole screen; the log is the same either way.

#include <gtest/gtest.h>

#include "site_run.h"

namespace converter::testing {
namespace {

class QuietRun : public ::testing::Test, public SiteRun {
 protected:
  // The log's entry without its first line, the date and time.
  std::string LoggedCounts() {
    std::string log = ReadText(Work() / "PBTAVO.LOG");
    return log.substr(log.find('\n') + 1);
  }
};

TEST_F(QuietRun, ARunThatEndsWellPrintsNothingAndLogsAsEver) {
  Build(20, 30);
  SiteRunResult loud = Pbtavo();
  ASSERT_EQ(loud.code, 0) << loud.out << loud.err;
  const std::string logged = LoggedCounts();
  for (const char* quiet : {"-q", "--quiet"}) {
    SCOPED_TRACE(quiet);
    Restore();
    SiteRunResult r = Pbtavo(quiet);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(LoggedCounts(), logged);
  }
}

// The warnings are the lines drawn in yellow: users left out for want of a
// name, a batch of an interrupted run rolled back.
TEST_F(QuietRun, WarningsAreStillPrinted) {
  Build(20, 30);
  std::vector<TvoUser> users = {{"", 1000001, 30, DaysFromToday(100), 1},
                                {"Newcomer", 1000002, 30, DaysFromToday(100), 1}};
  WriteCompiledDatabase(Work() / "USERS.TVO", users);
  SiteRunResult r = Pbtavo("-q");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "1 Users without a name were left out.\n");

  // Cut where its batch journal has its header: both are put right.
  for (long n = 6; n < 40 && !JournalStartSizes(Prog() / "PBTAVO.JNL"); ++n) {
    Restore();
    fs::remove(Prog() / "PBTAVO.JNL");
    ASSERT_EQ(Pbtavo("-q", "TAVO_EXIT_AT_WRITE=" + std::to_string(n) + " exec").code, 86);
  }
  r = Pbtavo("-q");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "The unfinished batch of an interrupted run was rolled back (PBTAVO.JNL)\n"
            "A run cut short was taken back whole; the files are as before it (PBTAVO.UNT)\n"
            "1 Users without a name were left out.\n");
}

TEST_F(QuietRun, ARefusedRunLeavesItsWholeScreen) {
  Build(20, 30);
  fs::remove(Prog() / "PBTAVO.CFG");
  SiteRunResult r = Pbtavo("-q");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("PBTAVO - Converts TAVO's users to ProBoard"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ERROR: Can not find PBTAVO.CFG"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace converter::testing
