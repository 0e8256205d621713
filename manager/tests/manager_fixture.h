#pragma once
// Shared helpers of the manager's tests: a fresh working directory per test
// (the manager names its files without a directory) and small builders of
// user records and database files.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/user_record.h"
#include "test-support/temp_directory.h"

namespace manager::testing {

// Changes into a new empty directory for the test's lifetime.
using TempDirectory = testsupport::WorkingDirectory;

// A record in file form (key encoded).
formats::UserRecord StoredUser(const std::string& name, kit::UserKey key = 1234567,
                               std::uint16_t security = 10,
                               std::uint8_t attribute = formats::kNormalUpdate,
                               kit::PackedDate subDate = 25110);
// The same with the key left decoded, as InsertUser and SaveUserRecord take it.
formats::UserRecord NewUser(const std::string& name, kit::UserKey key = 1234567,
                            std::uint16_t security = 10,
                            std::uint8_t attribute = formats::kNormalUpdate,
                            kit::PackedDate subDate = 25110);

std::vector<std::uint8_t> ReadBytes(const std::string& file);
void WriteBytes(const std::string& file, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> RecordBytes(const std::vector<formats::UserRecord>& records);
// Writes USERS.TDB with the records and opens it as UserFile.
void MakeDatabase(const std::vector<formats::UserRecord>& records);
std::vector<std::string> StoredNames();
bool Exists(const std::string& file);
void WriteText(const std::string& file, const std::string& text);

// A record written with a new Attribute and the key it must then have: an
// ordinary user loses a sysop mark he still carries with Attribute 3 to 5,
// a site operator (as he was read) keeps his. Every writer of records is
// tested against the same table.
struct MarkRuleCase {
  const char* what;
  formats::UserRecord stored;  // file form
  std::uint8_t attribute;
  kit::UserKey key;  // decoded, as written
};
std::vector<MarkRuleCase> MarkRuleCases();

// Brings the kit up the way a program start does, once per process.
void StartKit();

class ManagerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  TempDirectory directory_;
};

}  // namespace manager::testing
