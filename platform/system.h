#pragma once
// What the machine gave the DOS programs besides files and the screen: the
// clock, random numbers, free memory, the environment, Ctrl-Break, the
// printer and the MS-Windows query. Clock and random source are injectable.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

struct DateTime {
  int year = 1980, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime Now() = 0;
};

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  virtual void Seed(std::uint64_t seed) = 0;
  // Uniform in 0 .. bound-1; bound >= 1.
  virtual std::uint32_t Below(std::uint32_t bound) = 0;
};

// nullptr puts the system's own back. The caller keeps ownership.
void SetClock(Clock* clock);
void SetRandomSource(RandomSource* source);

DateTime Now();
// Seconds since 1970-01-01 00:00 UTC from the system's clock, whatever the
// local zone; the signed file's sequence grows with it across sites.
std::int64_t UtcSeconds();
void RandomizeFromClock();
std::uint32_t RandomBelow(std::uint32_t bound);

// Fills the bytes from the OS's secure random source; false when it fails.
bool SecureRandomBytes(std::span<std::uint8_t> bytes);

// Bytes the program can still take: what the OS reports as available
// (MemAvailable), and no more than the process's own limits leave (address
// space, ulimit -v; data, ulimit -d).
std::uint64_t FreeMemory();
// A fixed figure for FreeMemory in place of the OS's, so that a run shows the
// same screen on every machine; nullopt puts the OS's back.
void SetFreeMemory(std::optional<std::uint64_t> bytes);

std::optional<std::string> GetEnv(const std::string& name);

// The user id the program runs as (the one its file accesses are judged by).
unsigned UserId();

// Ctrl-C no longer ends the program (SIGINT ignored).
void DisableCtrlBreak();

// Keeps what the process holds in memory out of core dumps and away from
// other processes of the same user (no core file, not dumpable, so not
// traceable); for a program about to read a secret. False when the system
// refused.
bool KeepMemoryPrivate();

// Standard output for a program whose output is its product (a key line):
// written directly, every byte checked. False, with the system's reason in
// `reason`, when not all of it arrived.
bool WriteStandardOutput(std::string_view text, std::string& reason);
// Closes standard output; a file system that reports a failed write only at
// close is heard too. Written once, at the end.
bool CloseStandardOutput(std::string& reason);

// The enhanced-mode MS-Windows check: low byte major, high byte minor.
// There is no MS-Windows underneath: always 0.
std::uint16_t WindowsVersion();

// The printer: the spooler command `lp`, run directly and fed on its standard
// input. Open fails when `lp` is missing or cannot be started.
class Printer {
 public:
  Printer() = default;
  ~Printer();
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;
  bool Open();
  void Write(std::string_view text);
  void WriteLine(std::string_view text);
  // True when the spooler took the job.
  bool Close();

 private:
  int fd_ = -1;
  int pid_ = -1;
  bool failed_ = false;  // a write did not reach the spooler
};

}  // namespace platform
