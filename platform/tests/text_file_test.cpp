/*
 * Checks text files through the bytes they leave on disk and the lines they give back: line ends,
 * the length limit, the end mark, the ways of opening, and errors. Files to be read are prepared
 * with WriteBytes, and written ones are checked with ReadBytes after Close, since output may sit
 * in a buffer until then. Disk failures are brought about by a file size limit or by a counter
 * that makes a chosen file operation fail.
 */
#include "platform/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/io_error.h"
#include "platform/record_file.h"
#include "platform/tests/temp_directory.h"

namespace platform {
namespace {

using testing::ReadBytes;
using testing::TempDirectory;
using testing::WriteBytes;

// Reads the whole file and also checks that Eof agrees once ReadLine has returned false.
std::vector<std::string> Lines(const std::string& path) {
  TextFile f;
  f.Assign(path);
  EXPECT_TRUE(f.Reset());
  std::vector<std::string> lines;
  std::string line;
  while (f.ReadLine(line)) lines.push_back(line);
  EXPECT_TRUE(f.Eof());
  return lines;
}

TEST(TextFileTest, ReadsLfCrlfAndAnUnendedLastLine) {
  TempDirectory dir;
  // The cases cover an empty file with no lines at all, a last line without an end, a blank line
  // kept as "", a lone CR kept as text, Ctrl-Z hiding what follows, and bytes above 127 passed
  // through unchanged.
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"one\r\ntwo\nthree", {"one", "two", "three"}},
      {"a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"cr\rinside\n", {"cr\rinside"}},
      {"upto\x1A after the end mark", {"upto"}},
      {"\xC9\xCD\xBB\r\n", {"\xC9\xCD\xBB"}},
  };
  for (const Case& c : cases) {
    WriteBytes(dir / "T.TXT", c.bytes);
    EXPECT_EQ(Lines(dir / "T.TXT"), c.lines) << c.bytes;
  }
}

// Of 300 characters 45 are dropped, and the next read begins at the following line with the flag
// cleared. A line of exactly 255 is not cut, because its CR does not count towards the length.
TEST(TextFileTest, LongLinesAreCutAt255AndTheRestDropped) {
  TempDirectory dir;
  WriteBytes(dir / "LONG.TXT",
             std::string(300, 'x') + "\r\nnext\r\n" + std::string(255, 'y') + "\r\n");
  TextFile f;
  f.Assign(dir / "LONG.TXT");
  ASSERT_TRUE(f.Reset());
  std::string line;
  ASSERT_TRUE(f.ReadLine(line));
  EXPECT_EQ(line, std::string(255, 'x'));
  EXPECT_TRUE(f.LastLineCut());
  ASSERT_TRUE(f.ReadLine(line));
  EXPECT_EQ(line, "next");
  EXPECT_FALSE(f.LastLineCut());
  ASSERT_TRUE(f.ReadLine(line));
  EXPECT_EQ(line, std::string(255, 'y'));
  EXPECT_FALSE(f.LastLineCut());
  EXPECT_FALSE(f.ReadLine(line));
}

TEST(TextFileTest, WritesCrlfAndAppends) {
  TempDirectory dir;
  TextFile f;
  f.Assign(dir / "PBTAVO.LOG");
  f.Rewrite();
  f.WriteLine("first");
  f.Write("sec");
  f.WriteLine("ond");
  f.Close();
  ASSERT_TRUE(f.Append());
  f.WriteLine("third");
  f.Close();
  EXPECT_EQ(ReadBytes(dir / "PBTAVO.LOG"), "first\r\nsecond\r\nthird\r\n");
}

TEST(TextFileTest, OpenFailures) {
  TempDirectory dir;
  TextFile f;
  f.Assign(dir / "MISSING.TXT");
  EXPECT_FALSE(f.Reset());
  // Appending does not create the file; here even its directory is missing, which Rewrite then
  // reports as an IoError.
  f.Assign(dir / "NODIR/X.TXT");
  EXPECT_FALSE(f.Append());
  try {
    f.Rewrite();
    FAIL() << "created a file in a missing directory";
  } catch (const IoError& e) {
    EXPECT_EQ(e.Code(), kPathNotFound);
  }
  f.Assign(dir.Path());
  EXPECT_FALSE(f.Reset());
}

TEST(TextFileTest, CreateNewNeverOverwritesAndSetsThePermissions) {
  TempDirectory dir;
  WriteBytes(dir / "KEYS.CFG", "old");
  TextFile f;
  f.Assign(dir / "KEYS.CFG");
  EXPECT_FALSE(f.CreateNew(0600));
  EXPECT_EQ(ReadBytes(dir / "KEYS.CFG"), "old");
  f.Assign(dir / "NEW.CFG");
  ASSERT_TRUE(f.CreateNew(0600));
  f.WriteLine("x");
  f.Close();
  struct stat st;
  ASSERT_EQ(stat((dir / "NEW.CFG").c_str(), &st), 0);
  // The exact bits are expected whatever umask the tests run under.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(TextFileTest, FullDiskIsDiskWriteError) {
  TempDirectory dir;
  TextFile f;
  f.Assign(dir / "FULL.TXT");
  f.Rewrite();
  // The limit is set after the file has been created and lasts until the test ends. The line is 29
  // bytes with its CR LF, well over 8.
  testing::FileSizeLimit full(8);
  try {
    f.WriteLine("this line has nowhere to go");
    // The line fits into the stdio buffer, so the error is expected only when Close flushes it;
    // both calls therefore stand inside the try.
    f.Close();
    FAIL() << "a full disk took the line";
  } catch (const IoError& e) {
    EXPECT_EQ(e.Code(), kDiskWriteError);
  }
  // A Close that throws must still have let go of the file.
  EXPECT_FALSE(f.IsOpen());
}

TEST(TextFileTest, SeamCountsTextWrites) {
  TempDirectory dir;
  TextFile f;
  f.Assign(dir / "R.TXT");
  // Rewrite is the first operation, "one" the second and "two" the third, which fails before any
  // of its text is stored. WriteLine counts as one operation, line end included.
  FailFileOperationAfter(3, kDiskWriteError);
  f.Rewrite();
  f.WriteLine("one");
  EXPECT_THROW(f.WriteLine("two"), IoError);
  // The counter is switched off before Close, which counts a write call of its own and has to get
  // "one" onto the disk.
  FailFileOperationAfter(0);
  f.Close();
  EXPECT_EQ(ReadBytes(dir / "R.TXT"), "one\r\n");
}

}  // namespace
}  // namespace platform
