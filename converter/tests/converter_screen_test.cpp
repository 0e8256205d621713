// The converter's screen at the end of a run, cell by cell against its golden
// file: the title box, the site banner, the labels and bars and the counts at
// their places and in their colours.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <functional>

#include "converter/compiled_input.h"
#include "converter/converter_run.h"
#include "converter/run_options.h"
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

// The run converts the bytes it holds and never reads the file again: a
// USERS.TVO rewritten on the disk after it was loaded (in place, as another
// process may) changes nothing of the run, and a pair the caller hands it
// needs no file at all.
TEST_F(ConverterScreen, ConvertsTheBytesItHoldsWhateverTheFileBecomes) {
  const fs::path tvo = dir_.path() / "work/USERS.TVO";
  CompiledInput held;
  ASSERT_TRUE(LoadCompiledInput(tvo.string(), held));
  EXPECT_EQ(held.signatureRead, formats::SignatureRead::kMissing);
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"rewritten in place with other users",
       [&] {
         WriteCompiledDatabase(dir_.path() / "other.TVO",
                               {{"Other User", 1234999, 90, DaysFromToday(100), 3},
                                {"Third User", 1234998, 90, DaysFromToday(100), 3}});
         std::vector<std::uint8_t> other = ReadBytes(dir_.path() / "other.TVO");
         other.resize(held.bytes.size());
         std::fstream out(tvo, std::ios::in | std::ios::out | std::ios::binary);
         out.write(reinterpret_cast<const char*>(other.data()), std::streamsize(other.size()));
       }},
      {"removed", [&] { fs::remove(tvo); }},
  };
  for (const Case& c : cases) {
    WriteProBoardFiles(dir_.path() / "pb/users",
                       {MakeSiteUser("Known User", 50), MakeSiteUser("Expired User", 50),
                        MakeSiteUser("Leaving User", 50)});
    c.change();
    RunOptions options;
    options.input = &held;
    platform::ScriptedConsole console;
    ASSERT_EQ(RunConverter(options), 0) << c.what << console.Screen();
    const std::vector<formats::BbsUser> users = ReadBbsUsers(dir_.path() / "pb/users");
    ASSERT_EQ(users.size(), 4u) << c.what;
    EXPECT_EQ(users[0].Security(), 30) << c.what;
    EXPECT_EQ(users[3].Security(), 40) << c.what;
  }
}

// A USERS.TVO larger than the memory free (a sparse file costs its writer
// nothing) is not read at all: the run ends as for too little memory, before
// its first write.
TEST_F(ConverterScreen, CompiledFileLargerThanTheFreeMemoryIsNotRead) {
  const fs::path tvo = dir_.path() / "work/USERS.TVO";
  const std::vector<std::uint8_t> genuine = ReadBytes(tvo);
  fs::resize_file(tvo, (64u << 20) + 1);
  const std::vector<std::vector<std::uint8_t>> before = ProBoardFileBytes(dir_.path() / "pb/users");
  platform::ScriptedConsole console;
  EXPECT_THROW(RunConverter(), std::bad_alloc) << console.Screen();
  CompiledInput held;
  EXPECT_THROW(LoadCompiledInput(tvo.string(), held), std::bad_alloc);
  EXPECT_EQ(ProBoardFileBytes(dir_.path() / "pb/users"), before);
  // One byte under it is read, and refused for what it holds.
  fs::resize_file(tvo, (64u << 20) - 1);
  EXPECT_TRUE(LoadCompiledInput(tvo.string(), held));
  EXPECT_EQ(held.bytes.size(), (64u << 20) - 1);
  WriteBytes(tvo, genuine);
}

}  // namespace
}  // namespace converter::testing
