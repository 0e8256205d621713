/*
 * Puts the manager's process-wide state at known values before a test, writes the files its
 * screens read, and runs a screen against scripted keys. SetUp saves PATH before InstallPrinter
 * puts its own directory in front, and TearDown restores it. MakeDatabase leaves UserFile open for
 * ReadRecord, while StoredRecords reads the file by name and so needs no open UserFile.
 */
#include "screens_fixture.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "kit/forms.h"
#include "kit/keys.h"
#include "kit/text_dates.h"
#include "manager/manager_state.h"
#include "manager/site_passwords.h"
#include "manager/user_database.h"

namespace manager::testing {

using formats::kUserDatabaseName;
using formats::kUserRecordSize;
using formats::UserRecord;

std::int32_t TestSiteKey(int site) {
  // Site 1 gives -79739 and site 80 gives 42693705, so keys of both signs occur and the sums fit
  // 32 bits.
  return 7919 * site * site - 100003 * site + 12345;
}

void ScreensTest::SetUp() {
  // The initializer of a static local runs once per process, so later tests skip KitInit.
  static const bool started = [] {
    kit::KitInit();
    return true;
  }();
  (void)started;
  kit::EuropeanDates = true;
  kit::SiteCount = 80;
  kit::InputChars = kit::CharRange(32, 255);
  kit::ExitKeys.reset();
  platform::SetClock(&clock_);
  StartDate = kit::TextToDate("07-04-1996");
  Build = kit::UnpackBuildInfo(kit::BuildInfo());
  ::unsetenv("TAVO_SITEKEYS");
  ForgetSiteKeys();
  const char* path = std::getenv("PATH");
  // getenv returns null for an unset PATH, which std::string must not be given.
  savedPath_ = path ? path : "";
}

void ScreensTest::TearDown() {
  // clock_ dies with the fixture, so its address must not stay behind.
  platform::SetClock(nullptr);
  ForgetSiteKeys();
  UserFile.Close();
  SettingsFile.Close();
  ::setenv("PATH", savedPath_.c_str(), 1);
}

void ScreensTest::WriteSiteKeys(int sites) {
  std::string lines = "; test keys\n";
  for (int n = 1; n <= sites; ++n) {
    lines += "SITE" + std::to_string(n) + "=" + std::to_string(TestSiteKey(n)) + "\n";
  }
  testsupport::WriteFileBytes("SITEKEYS.CFG", lines);
  ::chmod("SITEKEYS.CFG", 0600);
}

void ScreensTest::WriteSettings(const std::string& text) {
  testsupport::WriteFileBytes(kSettingsFileName, text);
}

void ScreensTest::InstallPrinter(int exitCode) {
  const std::filesystem::path bin = directory_.path() / "bin";
  std::filesystem::create_directories(bin);
  const std::string script = "#!/bin/sh\ncat > '" + (directory_.path() / "printed.out").string() +
                             "'\nexit " + std::to_string(exitCode) + "\n";
  testsupport::WriteFileBytes((bin / "lp").string(), script);
  ::chmod((bin / "lp").c_str(), 0700);
  ::setenv("PATH", (bin.string() + ":" + savedPath_).c_str(), 1);
}

void ScreensTest::MakeDatabase(const std::vector<UserRecord>& records) {
  // Closed first, so a test can call this again to swap the database.
  UserFile.Close();
  std::string bytes;
  for (const UserRecord& r : records) bytes.append(r.bytes().begin(), r.bytes().end());
  testsupport::WriteFileBytes(kUserDatabaseName, bytes);
  ASSERT_TRUE(OpenUserFile());
}

std::vector<UserRecord> ScreensTest::StoredRecords() const {
  const std::string bytes = testsupport::ReadFileBytes(kUserDatabaseName);
  std::vector<UserRecord> records;
  // An incomplete record at the end is left out: two records plus five bytes give two, an empty
  // file none.
  for (std::size_t at = 0; at + kUserRecordSize <= bytes.size(); at += kUserRecordSize) {
    UserRecord::Bytes b{};
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), kUserRecordSize, b.begin());
    records.emplace_back(b);
  }
  return records;
}

UserRecord ScreensTest::ReadRecord(std::int64_t n) {
  UserRecord record;
  UserFile.Seek(n);
  UserFile.Read(record.bytes());
  return record;
}

void ScreensTest::Run(const std::function<void()>& screen, const std::function<void()>& atWait) {
  console_.OnKeysExhausted(atWait);
  screen();
  // atWait may refer to the caller's locals, so it is dropped before Run returns.
  console_.OnKeysExhausted(nullptr);
  EXPECT_EQ(console_.KeysLeft(), 0u) << "the screen ended before all keys were read";
}

UserRecord StoredRecord(const std::string& name, kit::UserKey key, std::uint16_t security,
                        std::uint8_t attribute, kit::PackedDate subDate,
                        kit::PackedDate lastUpdate) {
  UserRecord record;
  record.SetName(name);
  record.EncodeKey(key);
  record.SetSecurity(security);
  record.SetAttribute(attribute);
  record.SetSubDate(subDate);
  record.SetLastUpdate(lastUpdate);
  return record;
}

}  // namespace manager::testing
