#pragma once
// A scratch current directory with USERS.TDB and USERS.BBS written by the
// test, a fixed clock and a scripted console.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "formats/bbs_user.h"
#include "formats/user_record.h"
#include "kit/text_dates.h"
#include "platform/console.h"
#include "platform/system.h"
#include "test-support/temp_directory.h"

namespace importer::testing {

class FixedClock : public platform::Clock {
 public:
  platform::DateTime Now() override { return now; }
  platform::DateTime now{2026, 12, 23, 8, 30, 0, 0};
};

formats::BbsUser MakeBbsUser(const std::string& name, const std::string& subDate = "",
                             std::uint16_t security = 10, bool deleted = false);

// A record as the manager stores it: key encoded.
formats::UserRecord MakeStoredUser(const std::string& name, kit::UserKey decodedKey,
                                   std::uint16_t security = 20, std::uint8_t attribute = 1);

std::vector<std::uint8_t> ReadBytes(const std::string& hostName);
void WriteBytes(const std::string& hostName, const std::vector<std::uint8_t>& bytes);

class ImportDirectory : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  void WriteBbsUsers(const std::vector<formats::BbsUser>& users);
  void WriteDatabase(const std::vector<formats::UserRecord>& records);
  bool OutputExists() const;
  std::vector<formats::UserRecord> ReadOutput() const;
  std::vector<std::string> OutputNames() const;

  // RunImporter with the given free memory.
  int Run(std::uint64_t freeMemory = 64u << 20);

  FixedClock clock;
  std::unique_ptr<platform::ScriptedConsole> console;
  std::unique_ptr<testsupport::WorkingDirectory> directory;
};

}  // namespace importer::testing
