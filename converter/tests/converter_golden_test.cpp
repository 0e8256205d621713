// The converter's final screens, cell by cell: a complete run, a base
// refused for its record counts or for its index, a run refused while
// another holds the site, an index rebuilt, a dry run, a run undone, a run
// that mended the BBS's year overflow, --mend-only, and a fetched run and the
// fetch after it that finds the site up to date.

#include <gtest/gtest.h>
#include <stdlib.h>

#include "converter/converter_run.h"
#include "converter/index_rebuild.h"
#include "converter/undo_run.h"
#include "formats/signature_file.h"
#include "platform/console.h"
#include "platform/file_name_lock.h"
#include "platform/paths.h"
#include "platform/record_file.h"
#include "platform/signature.h"
#include "platform/system.h"
#include "site_fixture.h"
#include "test-support/golden_screen.h"

namespace converter::testing {

using formats::kBbsIndexEntrySize;

namespace {

// A site in a temporary directory, run in-process on the scripted console;
// every path of it absolute, so the current directory does not matter.
class ConverterGolden : public ::testing::Test {
 protected:
  void SetUp() override {
    StartKit();
    for (const char* d : {"prog", "pb/users", "work", "logs"}) fs::create_directories(dir_ / d);
    formats::ConverterSettings settings = TestSettings(12);
    settings.SetDatabasePath(dir_ / "work");
    settings.SetLogPath(dir_ / "logs");
    WriteBytes(dir_ / "prog/PBTAVO.CFG", {settings.bytes.begin(), settings.bytes.end()});
    WriteSiteKeys(dir_ / "prog/SITEKEYS.CFG", "SITE12=55501234\n");
    WriteBytes(dir_ / "pb/CONFIG.PRO", ConfigPro(dir_ / "pb/users"));
    WriteProBoardFiles(dir_ / "pb/users",
                       {MakeSiteUser("Known User", 50), MakeSiteUser("Expired User", 50)});
    WriteCompiledDatabase(dir_ / "work/USERS.TVO",
                          {{"Known User", 1234567, 30, DaysFromToday(100), 1},
                           {"Expired User", 1234568, 30, DaysFromToday(-1), 1},
                           {"New User", 1234570, 40, DaysFromToday(0), 3}});
    platform::SetProgramPath(dir_ / "prog/pbtavo");
    setenv("PB", (dir_ / "pb").c_str(), 1);
    unsetenv("TAVO_SITEKEYS");
    platform::SetFreeMemory(64u << 20);
  }
  void TearDown() override {
    platform::SetFreeMemory(std::nullopt);
    unsetenv("PB");
  }

  TempDir dir_;
  platform::ScriptedConsole console_;
};

TEST_F(ConverterGolden, CompleteRun) {
  ASSERT_EQ(RunConverter(), 0) << console_.Screen();
  EXPECT_GOLDEN_SCREEN("converter/tests/golden/complete_run.screen");
}

TEST_F(ConverterGolden, DryRun) {
  ASSERT_EQ(RunConverter(RunOptions{.dryRun = true, .list = true}), 0) << console_.Screen();
  EXPECT_GOLDEN_SCREEN("converter/tests/golden/dry_run.screen");
}

// The undo names the run by its date and time: the run's clock is fixed, and
// the users' dates are drawn from it.
TEST_F(ConverterGolden, RunUndone) {
  struct Christmas : platform::Clock {
    platform::DateTime Now() override { return {2026, 12, 25, 3, 30, 0, 0}; }
  } clock;
  platform::SetClock(&clock);
  WriteCompiledDatabase(dir_ / "work/USERS.TVO",
                        {{"Known User", 1234567, 30, DaysFromToday(100), 1},
                         {"Expired User", 1234568, 30, DaysFromToday(-1), 1},
                         {"New User", 1234570, 40, DaysFromToday(0), 3}});
  const int run = RunConverter();
  const int undo = RunUndo();
  platform::SetClock(nullptr);
  ASSERT_EQ(run, 0) << console_.Screen();
  ASSERT_EQ(undo, 0) << console_.Screen();
  EXPECT_GOLDEN_SCREEN("converter/tests/golden/run_undone.screen");
}

TEST_F(ConverterGolden, DamagedBaseRefused) {
  // Named from the current directory, so that the line shows the same host
  // path whatever the temporary directory is called.
  const fs::path previous = fs::current_path();
  fs::current_path(dir_.path());
  WriteBytes(dir_ / "pb/CONFIG.PRO", ConfigPro("PB\\USERS"));
  fs::resize_file(dir_ / "pb/users/USERSIDX.BBS", 3 * kBbsIndexEntrySize);
  const int code = RunConverter();
  fs::current_path(previous);
  ASSERT_EQ(code, 1) << console_.Screen();
  EXPECT_GOLDEN_SCREEN("converter/tests/golden/damaged_base.screen");
}

// Runs `run` with the current directory at the site, so that the lines show
// the same host paths whatever the temporary directory is called.
int FromTheSite(const fs::path& site, int (*run)()) {
  const fs::path previous = fs::current_path();
  fs::current_path(site);
  WriteBytes(site / "pb/CONFIG.PRO", ConfigPro("PB\\USERS"));
  const int code = run();
  fs::current_path(previous);
  return code;
}

void SwapIndexEntries(const fs::path& index) {
  std::vector<std::uint8_t> bytes = ReadBytes(index);
  std::swap_ranges(bytes.begin(), bytes.begin() + kBbsIndexEntrySize,
                   bytes.begin() + kBbsIndexEntrySize);
  WriteBytes(index, bytes);
}

TEST_F(ConverterGolden, DamagedIndexRefused) {
  SwapIndexEntries(dir_ / "pb/users/USERSIDX.BBS");
  ASSERT_EQ(FromTheSite(dir_.path(), RunConverter), 1) << console_.Screen();
  EXPECT_GOLDEN_SCREEN("converter/tests/golden/damaged_index.screen");
}

TEST_F(ConverterGolden, IndexRebuilt) {
  SwapIndexEntries(dir_ / "pb/users/USERSIDX.BBS");
  ASSERT_EQ(FromTheSite(dir_.path(), RunIndexRebuild), 0) << console_.Screen();
  EXPECT_GOLDEN_SCREEN("converter/tests/golden/index_rebuilt.screen");
}

// "Expired User" carries the BBS's year overflow of a call in 2026 and
// "Known User" is on a node: the run mends the one and leaves the other.
void SpillAndOneCallerOn(const fs::path& site) {
  std::vector<std::uint8_t> users = ReadBytes(site / "pb/users/USERS.BBS");
  const std::string spilled =
      "\x09"
      "05-17-126";
  std::copy(spilled.begin(), spilled.end(),
            users.begin() + std::ptrdiff_t(formats::kBbsUserSize + 425));
  WriteBytes(site / "pb/users/USERS.BBS", users);
  std::vector<std::uint8_t> online(2 * 64, 0);
  const std::string caller = "Known User";
  std::copy(caller.begin(), caller.end(), online.begin() + 64);
  WriteBytes(site / "pb/ONLINE.PRO", online);
}

TEST_F(ConverterGolden, RunMendsAndLeavesACallerOnline) {
  SpillAndOneCallerOn(dir_.path());
  ASSERT_EQ(RunConverter(), 0) << console_.Screen();
  EXPECT_GOLDEN_SCREEN("converter/tests/golden/run_mended.screen");
}

TEST_F(ConverterGolden, MendOnly) {
  SpillAndOneCallerOn(dir_.path());
  ASSERT_EQ(RunConverter(RunOptions{.mendOnly = true}), 0) << console_.Screen();
  EXPECT_GOLDEN_SCREEN("converter/tests/golden/mend_only.screen");
}

TEST_F(ConverterGolden, SiteHeldByAnotherRun) {
  platform::FileNameLock other;
  ASSERT_EQ(other.Lock(dir_ / "pb/users/USERS.BBS", platform::LockMode::Exclusive, 0),
            platform::LockResult::Locked);
  ASSERT_EQ(FromTheSite(dir_.path(), RunConverter), 1) << console_.Screen();
  EXPECT_GOLDEN_SCREEN("converter/tests/golden/site_held.screen");
}

// A pair published long ago, in a directory the site reads as a share: the
// fetch's progress, the conversion and the stale-network warning; then the
// same pair again, up to date, warned of still.
TEST_F(ConverterGolden, FetchedRunAndUpToDate) {
  const std::optional<platform::KeyPair> keys = platform::NewKeyPair();
  ASSERT_TRUE(keys);
  WriteSiteKeys(dir_ / "prog/SITEKEYS.CFG",
                "SITE12=55501234\nSIGNER=" + platform::ToBase64(keys->publicKey) + "\n");
  constexpr std::int64_t kSequence = 1'700'000'000;  // 14-11-2023 22:13 UTC
  fs::create_directories(dir_ / "serve");
  const fs::path compiled = dir_ / ("serve/" + formats::PublishedCompiledName(kSequence));
  fs::rename(dir_ / "work/USERS.TVO", compiled);
  {
    platform::RecordFile file;
    file.Assign(compiled.string());
    ASSERT_TRUE(file.Reset(1, platform::FileAccess::kReadOnly));
    WriteText(dir_ / "serve/USERS.SIG", formats::SignatureFileText(formats::SignCompiledFile(
                                            file, kSequence, keys->secretKey)));
  }
  const RunOptions options{.fetch = {.url = "file://" + (dir_ / "serve")}};
  ASSERT_EQ(RunConverter(options), 0) << console_.Screen();
  EXPECT_GOLDEN_SCREEN("converter/tests/golden/fetched_run.screen");
  ASSERT_EQ(RunConverter(options), 0) << console_.Screen();
  EXPECT_GOLDEN_SCREEN("converter/tests/golden/fetch_up_to_date.screen");
}

}  // namespace
}  // namespace converter::testing
