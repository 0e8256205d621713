/*
 * Reads the clock, random numbers, memory figures and environment from Linux and runs the print
 * spooler as a child process. Now and RandomBelow go through replaceable pointers that start at
 * the built-in objects, while UtcSeconds and SecureRandomBytes ask the system directly and ignore
 * any replacement. FreeMemory has an override of its own. A print job runs from Printer::Open
 * through the writes to Close, which alone tells whether the whole job succeeded.
 */
#include "platform/system.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

namespace platform {

namespace {

class SystemClock : public Clock {
 public:
  DateTime Now() override {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm local{};
    localtime_r(&ts.tv_sec, &local);
    DateTime t;
    // tm_year counts from 1900 and tm_mon from 0, so 95 and 0 become 1995 and 1.
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    t.second = local.tm_sec;
    // The division drops the remainder, which keeps the result in 0 to 99: 987654321 ns gives 98.
    t.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
    return t;
  }
};

// xoshiro256** seeded through splitmix64: a few cycles a number, which matters
// when a compile scrambles a million names. Bounded draws use Lemire's
// multiply-and-reject, so every value below the bound is equally likely.
class SystemRandom : public RandomSource {
 public:
  // With this fixed seed every run draws the same sequence until Seed is called, for instance by
  // RandomizeFromClock.
  SystemRandom() { Seed(0x7A5C0FFEEull); }
  void Seed(std::uint64_t seed) override {
    // SplitMix advances `seed` through its reference, so the four words come from different
    // inputs. They cannot all be zero, a state the generator would never leave.
    for (std::uint64_t& word : state_) word = SplitMix(seed);
  }
  std::uint32_t Below(std::uint32_t bound) override {
    if (bound <= 1) return 0;
    std::uint64_t product = std::uint64_t{Next32()} * bound;
    auto low = static_cast<std::uint32_t>(product);
    if (low < bound) {
      // Negating the unsigned bound gives 2^32 - bound, so the threshold is 2^32 mod bound, the
      // count of surplus draws. For bound 6 it is 4: a low half of 0 to 3 is drawn again. The
      // threshold is below the bound, so the outer test spares most draws this division.
      const std::uint32_t threshold = static_cast<std::uint32_t>(-bound) % bound;
      while (low < threshold) {
        product = std::uint64_t{Next32()} * bound;
        low = static_cast<std::uint32_t>(product);
      }
    }
    // The high half is the draw scaled to the bound: 3000000000 times 10, divided by 2^32, gives
    // 6.
    return static_cast<std::uint32_t>(product >> 32);
  }

 private:
  static std::uint64_t SplitMix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  static std::uint64_t RotateLeft(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  std::uint32_t Next32() {
    const std::uint64_t result = RotateLeft(state_[1] * 5, 7) * 9;
    const std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = RotateLeft(state_[3], 45);
    return static_cast<std::uint32_t>(result >> 32);
  }
  std::uint64_t state_[4] = {};
};

SystemClock TheSystemClock;
SystemRandom TheSystemRandom;
Clock* CurrentClock = &TheSystemClock;
RandomSource* CurrentRandom = &TheSystemRandom;

}  // namespace

void SetClock(Clock* clock) {
  CurrentClock = clock != nullptr ? clock : &TheSystemClock;
}

void SetRandomSource(RandomSource* source) {
  CurrentRandom = source != nullptr ? source : &TheSystemRandom;
}

DateTime Now() {
  return CurrentClock->Now();
}

std::int64_t UtcSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return ts.tv_sec;
}

void RandomizeFromClock() {
  // The date and time to the hundredth are what the DOS programs seeded from;
  // the nanoseconds keep two programs started in the same hundredth apart.
  DateTime t = Now();
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  // 372 is 12 times 31, so dates never share a number: 31 December adds 403 to the year's part,
  // and the next 1 January comes to 404.
  std::uint64_t seed = static_cast<std::uint64_t>(t.year) * 372 + t.month * 31 + t.day;
  // A day has 8640000 hundredths, and 23:59:59.99 adds 8639999, just short of the next day.
  seed = seed * 8640000 + ((t.hour * 60 + t.minute) * 60 + t.second) * 100 + t.hundredths;
  // These nanoseconds come from the real clock even after SetClock, so a fixed Clock does not make
  // the seed repeatable.
  seed ^= static_cast<std::uint64_t>(ts.tv_nsec) << 20;
  CurrentRandom->Seed(seed);
}

std::uint32_t RandomBelow(std::uint32_t bound) {
  // Answered here, so a replaced source is never asked for a bound of 0 or 1, and no number is
  // used up.
  if (bound <= 1) return 0;
  return CurrentRandom->Below(bound);
}

bool SecureRandomBytes(std::span<std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // getrandom may deliver fewer bytes than asked, so the loop requests the rest. After a failure
    // the front of the buffer may already be filled.
    ssize_t got = getrandom(bytes.data() + done, bytes.size() - done, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

namespace {
// Empty means ask the system; a stored 0 is a real figure and is reported as such.
std::optional<std::uint64_t> FixedFreeMemory;

std::uint64_t MachineMemoryAvailable() {
  std::ifstream meminfo("/proc/meminfo");
  std::string line;
  while (std::getline(meminfo, line)) {
    if (line.rfind("MemAvailable:", 0) != 0) continue;
    std::istringstream fields(line.substr(13));
    std::uint64_t kib = 0;
    if (fields >> kib) return kib * 1024;
  }
  // Reached when /proc/meminfo gives no usable figure: free pages times page size, or 0 when that
  // is unknown too.
  long pages = sysconf(_SC_AVPHYS_PAGES);
  long pageSize = sysconf(_SC_PAGESIZE);
  return pages > 0 && pageSize > 0 ? static_cast<std::uint64_t>(pages) * pageSize : 0;
}

// A "Vm...:" line of /proc/self/status in bytes; nullopt when missing.
std::optional<std::uint64_t> OwnVmBytes(const char* field) {
  std::ifstream status("/proc/self/status");
  const std::string prefix = std::string(field) + ":";
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(prefix, 0) != 0) continue;
    std::istringstream fields(line.substr(prefix.size()));
    std::uint64_t kib = 0;
    if (fields >> kib) return kib * 1024;
  }
  return std::nullopt;
}

// What a limit of the process still leaves (ulimit -v counts the whole
// address space, ulimit -d what malloc takes), or nothing when unlimited.
template <typename Resource>
std::optional<std::uint64_t> RoomUnderLimit(Resource resource, const char* usedField) {
  rlimit limit{};
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  // When the usage line cannot be read, usage counts as 0 and the full limit is reported as room.
  const std::uint64_t used = OwnVmBytes(usedField).value_or(0);
  const auto cap = static_cast<std::uint64_t>(limit.rlim_cur);
  // Usage can exceed a limit lowered later; the test keeps the unsigned subtraction from wrapping
  // to a huge number.
  return cap > used ? cap - used : 0;
}

}  // namespace

void SetFreeMemory(std::optional<std::uint64_t> bytes) {
  FixedFreeMemory = bytes;
}

std::uint64_t FreeMemory() {
  if (FixedFreeMemory) return *FixedFreeMemory;
  std::uint64_t room = MachineMemoryAvailable();
  if (const auto left = RoomUnderLimit(RLIMIT_AS, "VmSize")) room = std::min(room, *left);
  if (const auto left = RoomUnderLimit(RLIMIT_DATA, "VmData")) room = std::min(room, *left);
  return room;
}

std::optional<std::string> GetEnv(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

unsigned UserId() {
  return geteuid();
}

void DisableCtrlBreak() {
  (void)std::signal(SIGINT, SIG_IGN);
}

bool KeepMemoryPrivate() {
  // The core limit first: a crash between the two calls still leaves no core.
  rlimit none{0, 0};
  // This sets the hard limit to 0 as well, so an unprivileged process cannot raise it again, and
  // children inherit it.
  bool noCore = setrlimit(RLIMIT_CORE, &none) == 0;
  // prctl stands first, so it runs even when the core limit was refused.
  return prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0 && noCore;
}

namespace {

std::string OutputFailure(int err) {
  if (err == EBADF) return "standard output is closed";
  return std::strerror(err);
}

}  // namespace

bool WriteStandardOutput(std::string_view text, std::string& reason) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t w = write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      // A write that returns 0 sets no errno, so EIO stands in for it.
      reason = OutputFailure(w < 0 ? errno : EIO);
      return false;
    }
    done += static_cast<std::size_t>(w);
  }
  return true;
}

bool CloseStandardOutput(std::string& reason) {
  // EINTR after close leaves the descriptor closed on Linux: not retried.
  if (close(STDOUT_FILENO) == 0 || errno == EINTR) return true;
  reason = OutputFailure(errno);
  return false;
}

std::uint16_t WindowsVersion() {
  return 0;
}

Printer::~Printer() {
  Close();
}

// Starts `lp` and waits until its exec has succeeded or failed. Success closes the report pipe, so
// the read returns 0; failure sends the errno, and the child is reaped here. A job already open is
// kept and counts as success.
bool Printer::Open() {
  if (fd_ >= 0) return true;
  int data[2], report[2];
  if (pipe2(data, O_CLOEXEC) != 0) return false;
  // Closed by a successful exec; otherwise it carries the child's errno back.
  if (pipe2(report, O_CLOEXEC) != 0) {
    close(data[0]);
    close(data[1]);
    return false;
  }
  pid_t pid = fork();
  if (pid == 0) {
    // The copy made by dup2 does not inherit close-on-exec, so `lp` keeps its input but not the
    // pipe's write end. Holding that end itself, it would never see the end of its input.
    dup2(data[0], STDIN_FILENO);
    // The spooler's "request id is ..." would land in the middle of the screen.
    int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) {
      dup2(quiet, STDOUT_FILENO);
      dup2(quiet, STDERR_FILENO);
    }
    (void)std::signal(SIGPIPE, SIG_DFL);
    (void)std::signal(SIGINT, SIG_DFL);
    char name[] = "lp";
    char* argv[] = {name, nullptr};
    execvp(name, argv);
    int err = errno;
    ssize_t ignored = write(report[1], &err, sizeof err);
    (void)ignored;
    // _exit skips the exit handlers and buffered output copied from the parent, which would
    // otherwise run twice.
    _exit(127);
  }
  close(data[0]);
  // The parent's own copy of the write end must go before the read, or the read would never see
  // the pipe close.
  close(report[1]);
  if (pid < 0) {
    close(data[1]);
    close(report[0]);
    return false;
  }
  int childErr = 0;
  ssize_t got;
  do {
    got = read(report[0], &childErr, sizeof childErr);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  if (got > 0) {
    close(data[1]);
    waitpid(pid, nullptr, 0);
    return false;
  }
  // A spooler that dies early must fail the job, not end the program.
  (void)std::signal(SIGPIPE, SIG_IGN);
  fd_ = data[1];
  pid_ = pid;
  failed_ = false;
  return true;
}

void Printer::Write(std::string_view text) {
  // After one failed write the rest of the job is dropped, and Close reports the failure.
  if (fd_ < 0 || failed_) return;
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t w = write(fd_, text.data() + done, text.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      failed_ = true;
      return;
    }
    done += static_cast<std::size_t>(w);
  }
}

void Printer::WriteLine(std::string_view text) {
  std::string line(text);
  line += '\n';
  Write(line);
}

bool Printer::Close() {
  if (fd_ < 0) return false;
  // Closing the pipe tells `lp` that its input is complete. It must come before waitpid, or each
  // process would wait for the other.
  close(fd_);
  fd_ = -1;
  int status = 0;
  pid_t waited;
  do {
    waited = waitpid(pid_, &status, 0);
  } while (waited < 0 && errno == EINTR);
  pid_ = -1;
  // A job counts as taken only when no write failed and `lp` exited normally with status 0.
  return waited > 0 && !failed_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace platform
