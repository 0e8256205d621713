/*
 * Builds user records and USERS.TDB files for the manager's tests and puts the program's global
 * state into a known condition around each test. Records go from NewUser, with a plain key,
 * through StoredUser, which encodes it, to RecordBytes and MakeDatabase, which write them end to
 * end and leave UserFile open. A test that starts the whole manager afterwards closes UserFile
 * first.
 */
#include "manager_fixture.h"

#include "kit/keys.h"
#include "manager/manager_state.h"
#include "manager/user_database.h"
#include "platform/record_file.h"

namespace manager::testing {

using formats::kDeleteUser;
using formats::kDoNotUpdate;
using formats::kNormalUpdate;
using formats::kRenewUser;
using formats::kUserDatabaseName;
using formats::kUserRecordSize;
using formats::UserRecord;

UserRecord NewUser(const std::string& name, kit::UserKey key, std::uint16_t security,
                   std::uint8_t attribute, kit::PackedDate subDate) {
  UserRecord record;
  record.SetName(name);
  record.SetStoredKey(key);
  record.SetSecurity(security);
  record.SetAttribute(attribute);
  record.SetSubDate(subDate);
  // A fixed value, so records built from the same arguments agree in this field too.
  record.SetLastUpdate(8911010);
  return record;
}

UserRecord StoredUser(const std::string& name, kit::UserKey key, std::uint16_t security,
                      std::uint8_t attribute, kit::PackedDate subDate) {
  UserRecord record = NewUser(name, key, security, attribute, subDate);
  // Replaces the plain key that NewUser has just stored with its encoded form.
  record.EncodeKey(key);
  return record;
}

std::vector<std::uint8_t> ReadBytes(const std::string& file) {
  return testsupport::ReadFileVector(file);
}

void WriteBytes(const std::string& file, const std::vector<std::uint8_t>& bytes) {
  testsupport::WriteFileVector(file, bytes);
}

std::vector<std::uint8_t> RecordBytes(const std::vector<UserRecord>& records) {
  std::vector<std::uint8_t> bytes;
  for (const UserRecord& r : records) bytes.insert(bytes.end(), r.bytes().begin(), r.bytes().end());
  return bytes;
}

void MakeDatabase(const std::vector<UserRecord>& records) {
  // The file is closed before its bytes are replaced, then opened again on the new content. A
  // failed ASSERT here leaves only this helper; the calling test goes on.
  UserFile.Close();
  WriteBytes(kUserDatabaseName, RecordBytes(records));
  ASSERT_TRUE(OpenUserFile());
}

std::vector<std::string> StoredNames() {
  const std::vector<std::uint8_t> bytes = ReadBytes(kUserDatabaseName);
  std::vector<std::string> names;
  // Steps through whole records only; spare bytes behind the last one are ignored, and an empty
  // file gives no names.
  for (std::size_t at = 0; at + kUserRecordSize <= bytes.size(); at += kUserRecordSize) {
    UserRecord::Bytes record{};
    std::copy(bytes.begin() + at, bytes.begin() + at + kUserRecordSize, record.begin());
    names.push_back(UserRecord(record).Name());
  }
  return names;
}

bool Exists(const std::string& file) {
  return std::filesystem::exists(file);
}

void WriteText(const std::string& file, const std::string& text) {
  testsupport::WriteFileBytes(file, text);
}

std::vector<MarkRuleCase> MarkRuleCases() {
  // The stale mark is the extra million in the key: 2345678 becomes 1345678 when it is dropped. A
  // key without it stays 1345678 and is not lowered again.
  const UserRecord stale = StoredUser("Bob", 2345678, 10, kNormalUpdate);
  const UserRecord unmarked = StoredUser("Bob", 1345678, 10, kNormalUpdate);
  const UserRecord siteOperator = StoredUser("Bob%4%", 2345678, 10, kNormalUpdate);
  return {
      {"stale mark, Attribute 3", stale, kRenewUser, 1345678},
      {"stale mark, Attribute 5", stale, kDeleteUser, 1345678},
      {"stale mark, Attribute 0", stale, kDoNotUpdate, 2345678},
      {"stale mark, Attribute 1", stale, kNormalUpdate, 2345678},
      {"no mark, Attribute 5", unmarked, kDeleteUser, 1345678},
      {"site operator, Attribute 3", siteOperator, kRenewUser, 2345678},
      {"site operator, Attribute 5", siteOperator, kDeleteUser, 2345678},
  };
}

void StartKit() {
  // A local static is initialised once, on the first call, so later tests don't run KitInit again.
  static const bool started = [] {
    kit::KitInit();
    return true;
  }();
  (void)started;
}

void ManagerTest::SetUp() {
  StartKit();
  // Tests change these globals, so each one starts from the same values; the fixed start day keeps
  // results independent of the clock.
  kit::EuropeanDates = true;
  Build = kit::UnpackBuildInfo(kit::BuildInfo());
  StartDate = kit::TextToDate("07-04-1996");
}

void ManagerTest::TearDown() {
  // A file failure that a test has asked for is cleared before the files are closed. The working
  // directory goes later, with the fixture object, when no file in it is open.
  platform::FailFileOperationAfter(0);
  UserFile.Close();
  SettingsFile.Close();
}

}  // namespace manager::testing
