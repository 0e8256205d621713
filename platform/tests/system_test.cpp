/*
 * Tests the clock, random numbers, memory query, environment, Ctrl-C handling and printing that
 * the platform layer offers. Much of this is state of the whole process, so a test that replaces
 * the clock, the random source or the free memory figure puts it back itself. Resource limits are
 * set in a forked child that reports through its exit code. The printer tests run a shell script
 * in place of the spooler, and their fixture restores PATH.
 */
#include "platform/system.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <new>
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

// Below counts 0, 1, 2 and so on, reduced by the bound, so draws can be predicted; seeds are only
// recorded and do not affect them.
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
  // Only the number of seedings is checked, not the value. The draws that follow start at 0, which
  // also shows that seeding drew nothing through Below.
  EXPECT_EQ(random.seeds.size(), 1u);
  EXPECT_EQ(RandomBelow(10), 0u);
  EXPECT_EQ(RandomBelow(10), 1u);
  // The replacements are locals of this test, so they must be taken out before it returns or the
  // platform would keep dangling pointers. A year of 2024 or later tells the system clock from the
  // fixed one, which says 2000.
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
  // Each digit is expected 1000 times with a standard deviation of 30, so a fair source
  // practically never falls to 800.
  for (int c : counts) EXPECT_GT(c, 800);
  EXPECT_EQ(RandomBelow(1), 0u);
}

TEST(SystemTest, SecureRandomFillsEveryByte) {
  std::vector<std::uint8_t> a(64), b(64);
  ASSERT_TRUE(SecureRandomBytes(a));
  ASSERT_TRUE(SecureRandomBytes(b));
  // Two random blocks of 64 bytes practically never match, while two buffers left untouched would
  // both still be zero.
  EXPECT_NE(a, b);
  // 64 random bytes hold about 57 different values on average; a buffer filled only in its first
  // few bytes would stay below the limit of 20.
  std::set<std::uint8_t> distinct(a.begin(), a.end());
  EXPECT_GT(distinct.size(), 20u);
}

TEST(SystemTest, MachineQueries) {
  EXPECT_GT(FreeMemory(), 0u);
  SetFreeMemory(12345);
  EXPECT_EQ(FreeMemory(), 12345u);
  // An empty optional ends the override, so the next query no longer returns 12345.
  SetFreeMemory(std::nullopt);
  EXPECT_NE(FreeMemory(), 12345u);
  EXPECT_EQ(WindowsVersion(), 0);
  setenv("TAVO_TEST_VALUE", "C:\\PB", 1);
  EXPECT_EQ(GetEnv("TAVO_TEST_VALUE"), "C:\\PB");
  unsetenv("TAVO_TEST_VALUE");
  EXPECT_EQ(GetEnv("TAVO_TEST_VALUE"), std::nullopt);
}

#if defined(__SANITIZE_ADDRESS__)
#define TAVO_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVO_UNDER_ASAN 1
#endif
#endif

// Reads one size of this process in bytes. A line looks like "VmSize:   1234 kB": stoull skips the
// blanks and stops before the unit, and the factor 1024 turns kB into bytes. The result is 0 when
// the field is not there.
std::uint64_t OwnVm(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stoull(line.substr(field.size() + 1)) * 1024;
  }
  return 0;
}

// Allocates for real: a new whose memory is never used may be left out.
bool CanAllocate(std::uint64_t bytes) {
  try {
    auto* block = static_cast<char*>(::operator new(bytes));
    volatile char* touch = block;
    touch[0] = 1;
    ::operator delete(block);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// Under a limit of its own (ulimit -v, ulimit -d) a process has only what
// the limit leaves, however much the machine has free; a memory check that
// believes the machine ends in a failed allocation instead of its message.
TEST(SystemTest, FreeMemoryIsWhatTheProcessLimitsLeave) {
#ifdef TAVO_UNDER_ASAN
  GTEST_SKIP() << "the address sanitizer reserves the address space a limit would count";
#else
  constexpr std::uint64_t kRoom = 96u << 20;
  for (int resource : {int(RLIMIT_AS), int(RLIMIT_DATA)}) {
    SCOPED_TRACE(resource == RLIMIT_AS ? "address space" : "data");
    // The limit is set in a child because it would otherwise stay on the test program, and an
    // unprivileged process cannot raise a lowered hard limit again. The child leaves through
    // _exit, so it neither runs the remaining tests nor flushes output buffers copied from the
    // parent.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Each limit counts what is already in use, VmSize for the address space and VmData for
      // data, so the room is added on top of that to leave about 96 MiB.
      const std::uint64_t used = OwnVm(resource == RLIMIT_AS ? "VmSize" : "VmData");
      rlimit limit{rlim_t(used + kRoom), rlim_t(used + kRoom)};
      if (setrlimit(__rlimit_resource(resource), &limit) != 0) _exit(10);
      const std::uint64_t free = FreeMemory();
      // A report from 48 to 96 MiB is accepted here; the allocations below narrow that further.
      if (free > kRoom || free < kRoom / 2) _exit(11);
      // What it reports can be had; well beyond it cannot.
      if (!CanAllocate(free / 2)) _exit(12);
      // This catches a report that is too low: 50 MiB passes the range check, but 50 + 32 = 82 MiB
      // can still fit into the 96 MiB left, so the child ends with 13.
      if (CanAllocate(free + (32u << 20))) _exit(13);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code to read, so that is ruled out first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 setrlimit, 11 reported, 12 fits, 13 beyond";
  }
#endif
}

TEST(SystemTest, CtrlCNoLongerEndsTheProgram) {
  DisableCtrlBreak();
  // By default SIGINT would kill the test program here, so getting past the raise is the actual
  // proof.
  EXPECT_EQ(std::raise(SIGINT), 0);
  (void)std::signal(SIGINT, SIG_DFL);
}

// Puts a fake spooler named lp first on PATH for the test's duration.
class PrinterTest : public ::testing::Test {
 protected:
  // The value is copied because setenv may invalidate the pointer from getenv, and an unset PATH
  // becomes an empty string since std::string cannot be built from null.
  void SetUp() override { oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : ""; }
  void TearDown() override { setenv("PATH", oldPath_.c_str(), 1); }
  void InstallSpooler(const std::string& script) {
    WriteBytes(dir / "lp", "#!/bin/sh\n" + script + "\n");
    chmod((dir / "lp").c_str(), 0755);
    // The temporary directory comes first so its lp wins; the system directories stay because the
    // script needs cat.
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
  // The job file is read right after Close, so the test relies on Close waiting until the spooler
  // has taken everything.
  EXPECT_EQ(ReadBytes(dir / "job"), "Name: JOHN DOE\nSite 1: AB12CD3\n");
}

TEST_F(PrinterTest, MissingSpoolerCannotBeOpened) {
  // PATH holds nothing but the empty temporary directory, so an lp installed on the machine cannot
  // be found either.
  setenv("PATH", dir.Path().c_str(), 1);
  Printer printer;
  EXPECT_FALSE(printer.Open());
  EXPECT_FALSE(printer.Close());
}

TEST_F(PrinterTest, RefusedJobIsReportedAndDoesNotEndTheProgram) {
  InstallSpooler("exit 1");
  Printer printer;
  ASSERT_TRUE(printer.Open());
  // At least 160000 bytes are more than the 64 KiB a Linux pipe holds by default, so writing
  // cannot finish unnoticed in the pipe after the script has exited. Writing to a pipe without a
  // reader raises SIGPIPE, which by default ends the process.
  for (int i = 0; i < 2000; ++i) printer.WriteLine(std::string(80, 'x'));
  EXPECT_FALSE(printer.Close());
}

}  // namespace
}  // namespace platform
