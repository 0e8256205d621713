/*
 * Checks how DOS names, with drive letters, backslashes and letters of either case, become host
 * paths, and how the program's directory is cut from its argv[0]. The path fixture builds a small
 * mixed-case tree in a temporary directory and maps drive C to it through the environment. A test
 * then asks for a name in one spelling and compares the answer with the spelling on disk.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/record_file.h"
#include "platform/tests/temp_directory.h"

namespace platform {
namespace {

using testing::TempDirectory;
using testing::WriteBytes;

class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir / "Pb/Data");
    WriteBytes(dir / "Pb/Data/users.bbs", "");
    WriteBytes(dir / "Pb/CONFIG.PRO", "");
    setenv("TAVO_DRIVE_C", dir.Path().c_str(), 1);
    // A mapping for D inherited from the environment would break the cases that expect that drive
    // to have no host path.
    unsetenv("TAVO_DRIVE_D");
  }
  void TearDown() override { unsetenv("TAVO_DRIVE_C"); }
  TempDirectory dir;
};

TEST_F(PathsTest, DosNamesMapToHostPaths) {
  // Parts found on disk take the spelling they have there, missing ones keep the one given: in
  // C:\PB\DATA\USERSPB.BBS the directories become Pb/Data while the file name stays as it is.
  struct Case {
    std::string dos, host;
  } cases[] = {
      {dir.Path() + "\\Pb\\CONFIG.PRO", dir / "Pb/CONFIG.PRO"},
      {dir.Path() + "\\PB\\DATA\\USERS.BBS", dir / "Pb/Data/users.bbs"},
      {dir.Path() + "\\pb\\config.pro", dir / "Pb/CONFIG.PRO"},
      {"C:\\PB\\DATA\\USERSPB.BBS", dir / "Pb/Data/USERSPB.BBS"},
      {"c:\\pb\\", dir / "Pb/"},
      {"C:PB\\CONFIG.PRO", dir / "Pb/CONFIG.PRO"},
      {"C:\\NEW\\DIR\\FILE.TXT", dir / "NEW/DIR/FILE.TXT"},
      {"D:\\PB\\CONFIG.PRO", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(HostPath(c.dos), c.host) << c.dos;
}

TEST_F(PathsTest, RelativeNamesStayRelative) {
  auto previous = std::filesystem::current_path();
  // The working directory belongs to the whole process, so it is put back at the end for later
  // tests.
  std::filesystem::current_path(dir.Path());
  EXPECT_EQ(HostPath("PB\\DATA\\USERS.BBS"), "Pb/Data/users.bbs");
  EXPECT_EQ(HostPath("USERS.TDB"), "USERS.TDB");
  EXPECT_EQ(HostPath(".\\pb\\config.pro"), "./Pb/CONFIG.PRO");
  std::filesystem::current_path(previous);
}

TEST_F(PathsTest, AnExactMatchWinsAndTheUpperCaseOneAmongOthers) {
  WriteBytes(dir / "Pb/Data/Users.bbs", "");
  EXPECT_EQ(HostPath(dir / "Pb/Data/Users.bbs"), dir / "Pb/Data/Users.bbs");
  // No exact match exists here, and 'U' sorts before 'u', so Users.bbs wins over users.bbs.
  EXPECT_EQ(HostPath(dir / "Pb/Data/USERS.BBS"), dir / "Pb/Data/Users.bbs")
      << "byte order decides among mixed spellings";
  WriteBytes(dir / "Pb/Data/USERS.BBS", "");
  EXPECT_EQ(HostPath(dir / "Pb/Data/users.BBS"), dir / "Pb/Data/USERS.BBS");
}

TEST_F(PathsTest, CreatedFilesKeepTheirUpperCaseNameInTheExistingDirectory) {
  RecordFile f;
  f.Assign("C:\\PB\\DATA\\USERSXI.BBS");
  f.Rewrite(1);
  f.Close();
  EXPECT_TRUE(std::filesystem::exists(dir / "Pb/Data/USERSXI.BBS"));
  EXPECT_TRUE(FileExists("c:\\pb\\data\\usersxi.bbs"));
  EXPECT_TRUE(DirectoryExists("C:\\PB\\DATA"));
  EXPECT_FALSE(FileExists("C:\\PB\\DATA"));
  EXPECT_FALSE(DirectoryExists("D:\\PB"));
}

TEST(ProgramDirectoryTest, IsArgvZeroUpToItsLastSeparator) {
  struct Case {
    std::string argv0, directory;
  } cases[] = {
      {"/usr/local/bin/pbtavo", "/usr/local/bin/"}, {"./pbtavo", "./"}, {"pbtavo", ""},
      {"C:\\TAVO\\PBTAVO.EXE", "C:\\TAVO\\"},       {"/", "/"},
  };
  for (const Case& c : cases) {
    SetProgramPath(c.argv0);
    EXPECT_EQ(ProgramDirectory(), c.directory) << c.argv0;
  }
  // The program path outlives the call that set it, so it is cleared for later tests.
  SetProgramPath("");
}

}  // namespace
}  // namespace platform
