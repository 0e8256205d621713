// The converter's screen at the end of a run, cell by cell against its golden
// file: the title box, the site banner, the labels and bars and the counts at
// their places and in their colours.

#include <gtest/gtest.h>
#include <stdlib.h>

#include "converter/converter_run.h"
#include "kit/progress_bar.h"
#include "platform/console.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "site_fixture.h"
#include "test-support/golden_screen.h"

namespace converter::testing {
namespace {

// The site laid out as the end-to-end runs have it (prog/, pb/, pb/users/,
// work/ as the current directory), run in this process on a scripted
// console.
class ConverterScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    StartKit();
    for (const char* d : {"prog", "pb", "pb/users", "work"})
      fs::create_directories(dir_.path() / d);
    formats::ConverterSettings settings = TestSettings(12);
    WriteBytes(dir_.path() / "prog/PBTAVO.CFG", {settings.bytes.begin(), settings.bytes.end()});
    WriteSiteKeys(dir_.path() / "prog/SITEKEYS.CFG", "SITE12=55501234\n");
    WriteBytes(dir_.path() / "pb/CONFIG.PRO", ConfigPro((dir_.path() / "pb/users").string()));
    WriteProBoardFiles(dir_.path() / "pb/users",
                       {MakeSiteUser("Known User", 50), MakeSiteUser("Expired User", 50),
                        MakeSiteUser("Leaving User", 50)});
    WriteCompiledDatabase(dir_.path() / "work/USERS.TVO",
                          {{"Known User", 1234567, 30, DaysFromToday(100), 1},
                           {"Expired User", 1234568, 30, DaysFromToday(-1), 1},
                           {"Leaving User", 1234569, 30, DaysFromToday(100), 5},
                           {"New User", 1234570, 40, DaysFromToday(0), 3}});
    previous_ = fs::current_path();
    fs::current_path(dir_.path() / "work");
    platform::SetProgramPath((dir_.path() / "prog/pbtavo").string());
    platform::SetFreeMemory(64u << 20);
    setenv("PB", (dir_.path() / "pb").c_str(), 1);
    unsetenv("TAVO_SITEKEYS");
  }
  void TearDown() override {
    unsetenv("PB");
    platform::SetFreeMemory(std::nullopt);
    platform::SetProgramPath("");
    fs::current_path(previous_);
  }

  TempDir dir_;
  fs::path previous_;
};

TEST_F(ConverterScreen, EndOfARunMatchesItsGoldenFile) {
  platform::ScriptedConsole console;
  ASSERT_EQ(RunConverter(), 0) << console.Screen();
  EXPECT_GOLDEN_SCREEN("converter/tests/golden/end_of_run.screen");
}

// The bars of a total of 0 or 1 have nothing to show while their work goes
// on; they are full once it is done.
TEST_F(ConverterScreen, BarsOfSmallTotalsEndFull) {
  struct Case {
    const char* what;
    const char* count;
  };
  const Case cases[] = {{"one user", "1"}, {"a count that is no number", "x"}};
  for (const Case& c : cases) {
    WriteProBoardFiles(dir_.path() / "pb/users", {MakeSiteUser("Known User", 50)});
    WriteCompiledDatabase(dir_.path() / "work/USERS.TVO",
                          {{"Known User", 1234567, 30, DaysFromToday(100), 1}},
                          {.count = std::string(c.count)});
    platform::ScriptedConsole console;
    ASSERT_EQ(RunConverter(), 0) << c.what << console.Screen();
    for (int row : {13, 15}) {
      EXPECT_EQ(console.Row(row).substr(kit::kProgressColumn - 1, kit::kProgressWidth),
                std::string(kit::kProgressWidth, '\xDB'))
          << c.what << ", row " << row;
    }
  }
}

}  // namespace
}  // namespace converter::testing
