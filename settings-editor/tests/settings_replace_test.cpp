// PBTAVO.CFG written as a whole new file: a save or a creation cut short at
// any file operation leaves the old file or the complete new one.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "editor_fixture.h"
#include "formats/converter_settings.h"
#include "kit/keys.h"
#include "platform/record_file.h"

namespace settings::testing {

using formats::ConverterSettings;
using formats::LoadOrCreateSettings;
using formats::SaveSettings;

namespace {

// Every test starts in an empty directory of its own, so PBTAVO.CFG is there only if the test
// makes it. TearDown switches the planned failure off again, or a test that ends early would hand
// it on to the next.
class SettingsReplaceTest : public ::testing::Test {
 protected:
  void SetUp() override { kit::KitInit(); }
  void TearDown() override { platform::FailFileOperationAfter(0); }
  testsupport::WorkingDirectory dir;
};

TEST_F(SettingsReplaceTest, AnInterruptedSaveLeavesTheOldSettingsOrTheNewOnes) {
  // A second record, which the save carries over as it is.
  const std::string old = Bytes(SiteRecord()) + std::string(135, '\x5A') + "tail";
  bool completed = false;
  // Each round plans the failure one operation later, until the save gets through without meeting
  // it. The limit of 100 only stops a save that never completes, which the last check then
  // reports.
  for (int n = 1; n < 100 && !completed; ++n) {
    testsupport::WriteFileBytes("PBTAVO.CFG", old);
    platform::RecordFile file;
    ConverterSettings s = LoadOrCreateSettings(file);
    s.SetSiteNumber(40);
    std::string saved = Bytes(SiteRecord());
    saved[114] = 40;
    // The site number is byte 114 of the first record; everything from byte 135 on, second record
    // and tail, must come through unchanged.
    saved += old.substr(135);
    platform::FailFileOperationAfter(n);
    try {
      SaveSettings(file, s);
      completed = true;
    } catch (const platform::IoError&) {
    }
    platform::FailFileOperationAfter(0);
    const std::string now = SettingsFileBytes();
    EXPECT_TRUE(now == old || now == saved) << "cut at operation " << n;
    if (completed) {
      EXPECT_EQ(now, saved);
    }
  }
  EXPECT_TRUE(completed);
}

TEST_F(SettingsReplaceTest, AnInterruptedCreationLeavesNoFileOrAWholeOne) {
  bool completed = false;
  for (int n = 1; n < 100 && !completed; ++n) {
    std::filesystem::remove("PBTAVO.CFG");
    platform::FailFileOperationAfter(n);
    try {
      // Declared inside the try, so the file object is gone before the result is looked at.
      platform::RecordFile file;
      LoadOrCreateSettings(file);
      completed = true;
    } catch (const platform::IoError&) {
    }
    platform::FailFileOperationAfter(0);
    // Having no file is a good outcome only when the creation was cut short.
    if (!std::filesystem::exists("PBTAVO.CFG")) {
      EXPECT_FALSE(completed);
      continue;
    }
    const std::string now = SettingsFileBytes();
    ASSERT_EQ(now.size(), 135u) << "cut at operation " << n;
    EXPECT_EQ(now[113], '@');
    EXPECT_EQ(now[134], 1);
  }
  EXPECT_TRUE(completed);
}

TEST_F(SettingsReplaceTest, ASaveLeavesNoTemporaryFileBehind) {
  WriteSettingsFile(SiteRecord());
  platform::RecordFile file;
  ConverterSettings s = LoadOrCreateSettings(file);
  s.SetGroup(9);
  SaveSettings(file, s);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    names.push_back(entry.path().filename().string());
  // The whole directory is compared, so a leftover under any name fails the test.
  EXPECT_EQ(names, std::vector<std::string>{"PBTAVO.CFG"});
}

}  // namespace
}  // namespace settings::testing
