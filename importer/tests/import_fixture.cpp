/*
 * Builds raw user records, lays them out as input files in a scratch current directory, runs the
 * importer there and reads its output back. The file names are relative, so reading, writing and
 * running belong between SetUp, which enters the scratch directory, and TearDown, which drops it.
 */
#include "import_fixture.h"

#include "importer/run_importer.h"
#include "kit/keys.h"

namespace importer::testing {

formats::BbsUser MakeBbsUser(const std::string& name, const std::string& subDate,
                             std::uint16_t security, bool deleted) {
  formats::BbsUser user;
  // Bytes the importer does not read are not zero in real files.
  for (std::size_t i = 0; i < user.bytes.size(); ++i) user.bytes[i] = static_cast<std::uint8_t>(i);
  // The setters follow the fill, which would otherwise overwrite their fields.
  user.SetName(name);
  user.SetSubDate(subDate);
  user.SetSecurity(security);
  // The two values differ only in bit 0, the deletion mark. The other seven bits are set in both,
  // so code that tests the byte for non-zero would take every user for deleted.
  user.SetAttributes1(deleted ? 0xFF : 0xFE);
  return user;
}

formats::UserRecord MakeStoredUser(const std::string& name, kit::UserKey decodedKey,
                                   std::uint16_t security, std::uint8_t attribute) {
  formats::UserRecord record;
  record.SetName(name);
  record.EncodeKey(decodedKey);
  record.SetSecurity(security);
  record.SetAttribute(attribute);
  // Two fixed dates that differ from each other and from the fixture clock, so a swapped or
  // freshly stamped date shows up.
  record.SetLastUpdate(kit::TextToDate("01-02-2020"));
  record.SetSubDate(kit::TextToDate("03-04-2030"));
  return record;
}

std::vector<std::uint8_t> ReadBytes(const std::string& hostName) {
  return testsupport::ReadFileVector(hostName);
}

void WriteBytes(const std::string& hostName, const std::vector<std::uint8_t>& bytes) {
  testsupport::WriteFileVector(hostName, bytes);
}

void ImportDirectory::SetUp() {
  directory = std::make_unique<testsupport::WorkingDirectory>();
  // The clock is a member of the fixture and is passed by address, so TearDown has to unset it
  // before the fixture is destroyed.
  platform::SetClock(&clock);
  console = std::make_unique<platform::ScriptedConsole>();
}

void ImportDirectory::TearDown() {
  console.reset();
  platform::SetClock(nullptr);
  directory.reset();
}

void ImportDirectory::WriteBbsUsers(const std::vector<formats::BbsUser>& users) {
  std::vector<std::uint8_t> bytes;
  for (const auto& user : users) bytes.insert(bytes.end(), user.bytes.begin(), user.bytes.end());
  WriteBytes("USERS.BBS", bytes);
}

void ImportDirectory::WriteDatabase(const std::vector<formats::UserRecord>& records) {
  std::vector<std::uint8_t> bytes;
  for (const auto& r : records) bytes.insert(bytes.end(), r.bytes().begin(), r.bytes().end());
  WriteBytes("USERS.TDB", bytes);
}

bool ImportDirectory::OutputExists() const {
  return std::filesystem::exists("USERS.NEW");
}

std::vector<formats::UserRecord> ImportDirectory::ReadOutput() const {
  const std::vector<std::uint8_t> bytes = ReadBytes("USERS.NEW");
  // A partial record at the end fails the test here but does not stop it; the loop below reads
  // whole records only.
  EXPECT_EQ(bytes.size() % formats::kUserRecordSize, 0u);
  std::vector<formats::UserRecord> records;
  for (std::size_t at = 0; at + formats::kUserRecordSize <= bytes.size();
       at += formats::kUserRecordSize) {
    formats::UserRecord record;
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), formats::kUserRecordSize,
                record.bytes().begin());
    records.push_back(record);
  }
  return records;
}

std::vector<std::string> ImportDirectory::OutputNames() const {
  std::vector<std::string> names;
  for (const auto& record : ReadOutput()) names.push_back(record.Name());
  return names;
}

int ImportDirectory::Run(std::uint64_t freeMemory) {
  ImporterOptions options;
  // A fixed answer keeps the memory check independent of the machine that runs the test.
  options.freeMemory = [freeMemory] { return freeMemory; };
  return RunImporter(options);
}

}  // namespace importer::testing
