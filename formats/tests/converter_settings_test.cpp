/*
 * Checks how the converter's settings are created, loaded and saved, and where each value lies in
 * the 135-byte record. The file tests work in a temporary directory: LoadOrCreateSettings opens
 * the file through a RecordFile, the test changes the record, and SaveSettings takes both and
 * leaves the file closed. They also put links, directories, FIFOs and devices under the settings'
 * name to see that a failed load leaves them alone. The last tests need no file and compare the
 * accessors with the raw bytes.
 */
#include "formats/converter_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "kit/keys.h"
#include "platform/io_error.h"
#include "test-support/temp_directory.h"
#include "test-support/unusual_files.h"

namespace formats {
namespace {

namespace fs = std::filesystem;

class SettingsFileTest : public ::testing::Test {
 protected:
  // SetUp runs before each test, but the static flag lets KitInit run just once in the process.
  // The path is set anew, since each test has its own directory.
  void SetUp() override {
    static bool kitStarted = false;
    if (!kitStarted) kit::KitInit();
    kitStarted = true;
    file_ = tree_ / "PBTAVO.CFG";
  }
  std::vector<std::uint8_t> Bytes() { return testsupport::ReadFileVector(file_); }
  void Write(const std::vector<std::uint8_t>& bytes) { testsupport::WriteFileVector(file_, bytes); }
  testsupport::TempDirectory tree_;
  std::string file_;
};

TEST_F(SettingsFileTest, MissingFileIsCreatedWithTheNewFileValues) {
  platform::RecordFile file;
  ConverterSettings s = LoadOrCreateSettings(file, file_);
  file.Close();
  std::vector<std::uint8_t> bytes = Bytes();
  ASSERT_EQ(bytes.size(), 135u);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
            std::vector<std::uint8_t>(s.bytes.begin(), s.bytes.end()));
  // The tag is stored as a length byte at 125 with up to 8 characters behind it, so character i -
  // 126 is expected at offset i. Apart from these, only offsets 113 and 134 are non-zero in a new
  // file.
  std::string tag = kit::ProductTag.substr(0, 8);
  for (std::size_t i = 0; i < 135; ++i) {
    std::uint8_t expected = 0;
    if (i == 113) expected = '@';
    if (i == 134) expected = 1;
    if (i == 125) expected = std::uint8_t(tag.size());
    if (i > 125 && i <= 125 + tag.size()) expected = std::uint8_t(tag[i - 126]);
    EXPECT_EQ(bytes[i], expected) << "offset " << i;
  }
  EXPECT_EQ(kit::UnscrambleText(s.NetworkTag()), kit::UnscrambleText(kit::ProductTag));
  EXPECT_TRUE(s.SiteNumberEditable());
  EXPECT_EQ(s.SiteNumber(), 0);
}

TEST_F(SettingsFileTest, SaveOverwritesRecordZeroOnlyAndLoadReadsIt) {
  std::vector<std::uint8_t> twoRecords(270, 0x5A);
  Write(twoRecords);
  platform::RecordFile file;
  ConverterSettings s = LoadOrCreateSettings(file, file_);
  // Both bytes of the site number hold 0x5A, so the value shows that the existing record was read
  // and not replaced by new-file values.
  EXPECT_EQ(s.SiteNumber(), 0x5A5A);
  s.SetSiteNumber(12);
  s.SetLogPath("C:\\LOGS");
  SaveSettings(file, s);
  // SaveSettings closes the file itself, so the bytes on disk can be examined right away.
  EXPECT_FALSE(file.IsOpen());
  std::vector<std::uint8_t> bytes = Bytes();
  ASSERT_EQ(bytes.size(), 270u);
  // The second record must survive the save, although only the first one is ever loaded.
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 135, bytes.end()),
            std::vector<std::uint8_t>(135, 0x5A));
  platform::RecordFile again;
  ConverterSettings loaded = LoadOrCreateSettings(again, file_);
  again.Close();
  EXPECT_EQ(loaded.bytes, s.bytes);
  EXPECT_EQ(loaded.LogPath(), "C:\\LOGS");
  EXPECT_EQ(loaded.SiteNumber(), 12);
}

TEST_F(SettingsFileTest, ShortFileIsARunTimeErrorAndStaysAsItWas) {
  // 100 bytes are less than one record of 135, so the read runs past the end. That is error 100,
  // whose number matches the length here only by coincidence.
  Write(std::vector<std::uint8_t>(100, 7));
  platform::RecordFile file;
  try {
    LoadOrCreateSettings(file, file_);
    FAIL() << "no run-time error";
  } catch (const platform::IoError& e) {
    EXPECT_EQ(e.Code(), 100);
  }
  file.Close();
  EXPECT_EQ(Bytes(), std::vector<std::uint8_t>(100, 7));
}

TEST_F(SettingsFileTest, ExistingFileThatCannotBeOpenedIsNeverReplaced) {
  // The name is taken but cannot be opened as a file. Treating each failed open as a missing file
  // would lead to creating one here.
  fs::create_directory(file_);  // a directory of that name
  platform::RecordFile file;
  EXPECT_THROW(LoadOrCreateSettings(file, file_), platform::IoError);
  EXPECT_TRUE(fs::is_directory(file_));
}

// A link of the settings' name is read through but replaced, never written
// through, when the settings are saved: its target stays as it was.
TEST_F(SettingsFileTest, SavingReplacesALinkAndLeavesItsTarget) {
  const fs::path target = fs::path(tree_.Path()) / "elsewhere.cfg";
  const std::vector<std::uint8_t> theirs(135, 0x21);
  {
    std::ofstream out(target, std::ios::binary);
    out.write(reinterpret_cast<const char*>(theirs.data()), std::streamsize(theirs.size()));
  }
  fs::create_symlink(target, file_);
  platform::RecordFile file;
  ConverterSettings s = LoadOrCreateSettings(file, file_);
  s.SetSiteNumber(12);
  SaveSettings(file, s);
  EXPECT_EQ(testsupport::EntryDescription(target.string()), "file");
  std::ifstream in(target, std::ios::binary);
  EXPECT_EQ(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}), theirs);
  // The name now holds a regular file of its own with the new values, while the target still has
  // its 135 bytes of 0x21.
  EXPECT_EQ(testsupport::EntryDescription(file_), "file");
  EXPECT_EQ(Bytes(), std::vector<std::uint8_t>(s.bytes.begin(), s.bytes.end()));
  // No file of this name, the settings' name with "~" before it, may be left in the directory
  // after a save.
  EXPECT_FALSE(fs::exists(fs::path(tree_.Path()) / "~PBTAVO.CFG"));
}

TEST_F(SettingsFileTest, SavingKeepsTheModeOfTheFile) {
  Write(std::vector<std::uint8_t>(135, 0));
  // Saving puts a new file in place of the old one, so the mode has to be carried over. 0640
  // differs from the 0644 that a new file gets under the usual umask, so a lost mode shows.
  chmod(file_.c_str(), 0640);
  platform::RecordFile file;
  ConverterSettings s = LoadOrCreateSettings(file, file_);
  SaveSettings(file, s);
  struct stat st {};
  ASSERT_EQ(stat(file_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// Only a free name is created: a dangling link's target never comes into
// being, and a FIFO or a device of the name is neither waited on nor replaced.
TEST_F(SettingsFileTest, WhatTakesTheNameWithoutBeingAFileIsNeverReplaced) {
  const std::string before = "link to " + (fs::path(tree_.Path()) / "nowhere").string();
  fs::create_symlink(fs::path(tree_.Path()) / "nowhere", file_);
  platform::RecordFile file;
  EXPECT_THROW(LoadOrCreateSettings(file, file_), platform::IoError);
  // The link must still be there with its old destination, and the destination must still not
  // exist.
  EXPECT_EQ(testsupport::EntryDescription(file_), before);
  EXPECT_FALSE(fs::exists(fs::path(tree_.Path()) / "nowhere"));
  for (testsupport::SpecialFile kind :
       {testsupport::SpecialFile::kFifo, testsupport::SpecialFile::kDevice}) {
    fs::remove(file_);
    // Making a device usually needs privileges, so a kind that cannot be made here is passed over
    // and does not fail the test.
    if (!testsupport::MakeSpecialFile(file_, kind)) continue;
    EXPECT_THROW(LoadOrCreateSettings(file, file_), platform::IoError);
    EXPECT_EQ(testsupport::EntryDescription(file_), testsupport::SpecialFileName(kind));
  }
}

TEST(ConverterSettings, FieldsLieAtTheirOffsets) {
  ConverterSettings s;
  s.SetPending(-2);
  s.SetLogPath("LOG");
  s.SetDatabasePath("DB");
  s.SetLogLevel(3);
  s.SetScreenLength(0x1918);
  s.SetBasicSecurity(0x0102);
  s.SetGroup(0x0304);
  s.SetDateFormat(2);
  s.SetLanguage(9);
  s.SetProtocol('Z');
  s.SetSiteNumber(80);
  s.SetSiteNumberEditable(true);
  struct Bytes {
    std::size_t offset;
    std::vector<std::uint8_t> bytes;
  } expected[] = {
      {0, {0xFE, 0xFF, 0xFF, 0xFF}},
      {8, {3, 'L', 'O', 'G'}},
      {48, {2, 'D', 'B'}},
      {88, {3, 0}},
      {102, {0x18, 0x19, 0x02, 0x01, 0x04, 0x03}},
      {111, {2, 9, 'Z', 80, 0}},
      {134, {1}},
  };
  // Numbers lie with the low byte first: 0x1918 at 102 gives 0x18, 0x19. The paths start with a
  // length byte, so "LOG" at 8 gives 3, 'L', 'O', 'G'.
  for (const Bytes& e : expected) {
    for (std::size_t i = 0; i < e.bytes.size(); ++i) {
      EXPECT_EQ(s.bytes[e.offset + i], e.bytes[i]) << "offset " << e.offset + i;
    }
  }
  // The log path has 40 bytes from offset 8, one for the length and 39 for text. A longer text is
  // cut, or it would run into the length byte at 48.
  s.SetLogPath(std::string(50, 'x'));
  EXPECT_EQ(s.LogPath(), std::string(39, 'x'));
  EXPECT_EQ(s.bytes[48], 2);  // the database path behind it is untouched
}

TEST(ConverterSettings, FlagLayoutsOfFlagsAndExFlags) {
  struct Case {
    int flag;
    std::array<std::uint8_t, 4> flags;
    std::array<std::uint8_t, 4> exFlags;
  } cases[] = {
      {0, {0, 0, 0, 0x01}, {0, 0, 0, 0x80}},   // A
      {31, {0x80, 0, 0, 0}, {0x01, 0, 0, 0}},  // 6
      {7, {0, 0, 0, 0x80}, {0, 0, 0, 0x01}},   // H
      {8, {0, 0, 0x01, 0}, {0, 0, 0x80, 0}},   // I
      {24, {0x01, 0, 0, 0}, {0x80, 0, 0, 0}},  // Y
  };
  // Flag n lies in byte 3 - n / 8 of its four in both layouts, but the bits run in opposite
  // directions: bit n % 8 for Flags, bit 7 - n % 8 for ExFlags. Flag 8 is thus in byte 2, as 0x01
  // in the first and 0x80 in the second.
  for (const Case& c : cases) {
    ConverterSettings s;
    s.SetFlag(c.flag, true);
    s.SetExFlagOn(c.flag, true);
    s.SetExFlagOff(c.flag, true);
    EXPECT_EQ(s.FlagBytes(), c.flags) << formats::kFlagLetters[c.flag];
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(s.bytes[94 + i], c.exFlags[i]) << c.flag;
      EXPECT_EQ(s.bytes[98 + i], c.exFlags[i]) << c.flag;
    }
    // Exactly one of the 32 flags may read as set, so a getter that mixes up bytes or bits fails.
    for (int k = 0; k < 32; ++k) {
      EXPECT_EQ(s.Flag(k), k == c.flag);
      EXPECT_EQ(s.ExFlagOn(k), k == c.flag);
    }
    s.SetFlag(c.flag, false);
    EXPECT_EQ(s.FlagBytes(), (std::array<std::uint8_t, 4>{}));
  }
}

TEST(ConverterSettings, AttributesByNumber) {
  ConverterSettings s;
  s.SetAttribute(24, true);  // "Local Only"
  // Attributes are numbered from 1, eight to a byte: number n is bit (n - 1) % 8 of byte (n - 1) /
  // 8, counted from 0. Number 24 is therefore bit 7 of the third byte, 0x80, and its name stands
  // at index 23.
  EXPECT_EQ(s.Attributes3(), 0x80);
  EXPECT_EQ(s.Attributes1(), 0);
  EXPECT_EQ(s.Attributes2(), 0);
  s.SetAttribute(1, true);  // "Deleted"
  s.SetAttribute(16, true);
  EXPECT_EQ(s.Attributes1(), 0x01);
  EXPECT_EQ(s.Attributes2(), 0x80);
  EXPECT_TRUE(s.Attribute(16));
  EXPECT_FALSE(s.Attribute(15));
  EXPECT_EQ(kAttributeNames[23], "Local Only");
}

}  // namespace
}  // namespace formats
