#include "platform/system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <set>

#include "platform/tests/temp_directory.h"

namespace platform {
namespace {

using testing::ReadBytes;
using testing::TempDirectory;
using testing::WriteBytes;

class FixedClock : public Clock {
 public:
  DateTime Now() override { return {2000, 2, 29, 23, 59, 58, 99}; }
};

class CountingRandom : public RandomSource {
 public:
  void Seed(std::uint64_t seed) override { seeds.push_back(seed); }
  std::uint32_t Below(std::uint32_t bound) override { return next++ % bound; }
  std::vector<std::uint64_t> seeds;
  std::uint32_t next = 0;
};

TEST(SystemTest, ClockAndRandomSourceCanBeReplacedAndPutBack) {
  FixedClock clock;
  CountingRandom random;
  SetClock(&clock);
  SetRandomSource(&random);
  EXPECT_EQ(Now().day, 29);
  EXPECT_EQ(Now().hundredths, 99);
  RandomizeFromClock();
  EXPECT_EQ(random.seeds.size(), 1u);
  EXPECT_EQ(RandomBelow(10), 0u);
  EXPECT_EQ(RandomBelow(10), 1u);
  SetClock(nullptr);
  SetRandomSource(nullptr);
  EXPECT_GE(Now().year, 2024);
}

TEST(SystemTest, SystemRandomIsUniformEnoughAndInRange) {
  RandomizeFromClock();
  std::vector<int> counts(10);
  for (int i = 0; i < 10000; ++i) {
    std::uint32_t d = RandomBelow(10);
    ASSERT_LT(d, 10u);
    ++counts[d];
  }
  for (int c : counts) EXPECT_GT(c, 800);
  EXPECT_EQ(RandomBelow(1), 0u);
}

TEST(SystemTest, SecureRandomFillsEveryByte) {
  std::vector<std::uint8_t> a(64), b(64);
  ASSERT_TRUE(SecureRandomBytes(a));
  ASSERT_TRUE(SecureRandomBytes(b));
  EXPECT_NE(a, b);
  std::set<std::uint8_t> distinct(a.begin(), a.end());
  EXPECT_GT(distinct.size(), 20u);
}

TEST(SystemTest, MachineQueries) {
  EXPECT_GT(FreeMemory(), 0u);
  SetFreeMemory(12345);
  EXPECT_EQ(FreeMemory(), 12345u);
  SetFreeMemory(std::nullopt);
  EXPECT_NE(FreeMemory(), 12345u);
  EXPECT_EQ(WindowsVersion(), 0);
  setenv("TAVO_TEST_VALUE", "C:\\PB", 1);
  EXPECT_EQ(GetEnv("TAVO_TEST_VALUE"), "C:\\PB");
  unsetenv("TAVO_TEST_VALUE");
  EXPECT_EQ(GetEnv("TAVO_TEST_VALUE"), std::nullopt);
}

TEST(SystemTest, CtrlCNoLongerEndsTheProgram) {
  DisableCtrlBreak();
  std::raise(SIGINT);
  SUCCEED();
  std::signal(SIGINT, SIG_DFL);
}

// Puts a fake spooler named lp first on PATH for the test's duration.
class PrinterTest : public ::testing::Test {
 protected:
  void SetUp() override { oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : ""; }
  void TearDown() override { setenv("PATH", oldPath_.c_str(), 1); }
  void InstallSpooler(const std::string& script) {
    WriteBytes(dir / "lp", "#!/bin/sh\n" + script + "\n");
    chmod((dir / "lp").c_str(), 0755);
    setenv("PATH", (dir.Path() + ":/usr/bin:/bin").c_str(), 1);
  }
  TempDirectory dir;
  std::string oldPath_;
};

TEST_F(PrinterTest, FeedsTheReportToLpOnItsStandardInput) {
  InstallSpooler("cat > '" + (dir / "job") + "'; echo request id is lp-1");
  Printer printer;
  ASSERT_TRUE(printer.Open());
  printer.WriteLine("Name: JOHN DOE");
  printer.WriteLine("Site 1: AB12CD3");
  EXPECT_TRUE(printer.Close());
  EXPECT_EQ(ReadBytes(dir / "job"), "Name: JOHN DOE\nSite 1: AB12CD3\n");
}

TEST_F(PrinterTest, MissingSpoolerCannotBeOpened) {
  setenv("PATH", dir.Path().c_str(), 1);
  Printer printer;
  EXPECT_FALSE(printer.Open());
  EXPECT_FALSE(printer.Close());
}

TEST_F(PrinterTest, RefusedJobIsReportedAndDoesNotEndTheProgram) {
  InstallSpooler("exit 1");
  Printer printer;
  ASSERT_TRUE(printer.Open());
  for (int i = 0; i < 2000; ++i) printer.WriteLine(std::string(80, 'x'));
  EXPECT_FALSE(printer.Close());
}

}  // namespace
}  // namespace platform
