#pragma once
// The manager's screens driven through the scripted console: a fresh
// working directory, a fixed clock, the site keys and TAVOMGR.CFG written on
// demand, and a stand-in printer spooler.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "formats/user_record.h"
#include "platform/console.h"
#include "platform/system.h"
#include "test-support/temp_directory.h"

namespace manager::testing {

class FixedClock : public platform::Clock {
 public:
  platform::DateTime now{1996, 7, 4, 10, 0, 0, 0};
  platform::DateTime Now() override { return now; }
};

// The key the tests' SITEKEYS.CFG holds for site n.
std::int32_t TestSiteKey(int site);

class ScreensTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // SITEKEYS.CFG with a key for each of the sites 1..sites, mode 600.
  void WriteSiteKeys(int sites = 80);
  void WriteSettings(const std::string& text);
  // An `lp` on the PATH that copies its input to "printed.out" and exits
  // with `exitCode`.
  void InstallPrinter(int exitCode = 0);
  // USERS.TDB with these records (key encoded), opened as UserFile.
  void MakeDatabase(const std::vector<formats::UserRecord>& records);
  // The records of USERS.TDB as they are on the disk.
  std::vector<formats::UserRecord> StoredRecords() const;
  // Reads record n from UserFile, so the file stands just behind it.
  formats::UserRecord ReadRecord(std::int64_t n);

  // Runs `screen` with the queued keys; when it waits for a key with none
  // left, `atWait` looks at the screen and may queue more.
  void Run(const std::function<void()>& screen, const std::function<void()>& atWait = {});

  testsupport::WorkingDirectory directory_;
  platform::ScriptedConsole console_;
  FixedClock clock_;
  std::string savedPath_;
};

// A record in file form (key encoded).
formats::UserRecord StoredRecord(const std::string& name, kit::UserKey key, std::uint16_t security,
                                 std::uint8_t attribute, kit::PackedDate subDate,
                                 kit::PackedDate lastUpdate = 8911010);

}  // namespace manager::testing
