#include "manager_fixture.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <random>

#include "kit/keys.h"
#include "manager/manager_state.h"
#include "manager/user_database.h"
#include "platform/record_file.h"

namespace manager::testing {

TempDirectory::TempDirectory() : previous_(std::filesystem::current_path()) {
  static std::atomic<int> counter{0};
  std::random_device seed;
  path_ = std::filesystem::temp_directory_path() /
          ("tavomgr-test-" + std::to_string(seed()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
  std::filesystem::current_path(path_);
}

TempDirectory::~TempDirectory() {
  std::filesystem::current_path(previous_);
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

UserRecord NewUser(const std::string& name, kit::UserKey key, std::uint16_t security,
                   std::uint8_t attribute, kit::PackedDate subDate) {
  UserRecord record;
  record.SetName(name);
  record.SetUserKey(key);
  record.SetSecurity(security);
  record.SetAttribute(attribute);
  record.SetSubDate(subDate);
  record.SetLastUpdate(8911010);
  return record;
}

UserRecord StoredUser(const std::string& name, kit::UserKey key, std::uint16_t security,
                      std::uint8_t attribute, kit::PackedDate subDate) {
  UserRecord record = NewUser(name, key, security, attribute, subDate);
  record.SetDecodedUserKey(key);
  return record;
}

std::vector<std::uint8_t> ReadBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> RecordBytes(const std::vector<UserRecord>& records) {
  std::vector<std::uint8_t> bytes;
  for (const UserRecord& r : records) bytes.insert(bytes.end(), r.bytes().begin(), r.bytes().end());
  return bytes;
}

void MakeDatabase(const std::vector<UserRecord>& records) {
  UserFile.Close();
  WriteBytes(kUserFileName, RecordBytes(records));
  ASSERT_TRUE(OpenUserFile());
}

std::vector<std::string> StoredNames() {
  const std::vector<std::uint8_t> bytes = ReadBytes(kUserFileName);
  std::vector<std::string> names;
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
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

void StartKit() {
  static const bool started = [] {
    kit::KitInit();
    return true;
  }();
  (void)started;
}

void ManagerTest::SetUp() {
  StartKit();
  kit::EuropeanDates = true;
  Build = kit::UnpackBuildInfo(kit::BuildInfo());
  StartDate = kit::TextToDate("07-04-1996");
}

void ManagerTest::TearDown() {
  platform::FailFileOperationAfter(0);
  UserFile.Close();
  SettingsFile.Close();
}

}  // namespace manager::testing
