// sbbstavo --check run as a site operator runs it: from its own directory
// with SBBSTAVO.INI beside it, against a base laid out by the fixture.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "converter/tests/synchronet_fixture.h"
#include "test-support/temp_directory.h"

namespace converter::testing {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

struct Result {
  int code = -1;
  std::string out, err;
};

// The shell changes to / before it starts the program by its full path, so the settings have to be
// found from where the link lies, not from the current directory. The arguments go into the
// command line unquoted, so an empty string passes none. Each run overwrites out.txt and err.txt.
Result Sbbstavo(const SynchronetSite& site, const std::string& arguments) {
  const std::string prog = site.Path("sbbstavo");
  // Looks at the link itself, so a second run in the same test keeps the one that is there;
  // create_symlink throws when the name is taken.
  if (!fs::exists(fs::symlink_status(prog)))
    fs::create_symlink(fs::path(TAVO_BIN_DIR) / "sbbstavo", prog);
  const std::string out = site.Path("out.txt"), err = site.Path("err.txt");
  const int status =
      std::system(("cd / && " + prog + " " + arguments + " >" + out + " 2>" + err).c_str());
  // system gives back a wait status, not the exit code: on Linux an exit with 2 comes back as 512,
  // and WEXITSTATUS takes the 2 out of it.
  return {WEXITSTATUS(status), ReadFileBytes(out), ReadFileBytes(err)};
}

std::vector<FixtureUser> TwoUsers() {
  return {{{{UserField::kAlias, "Sysop"}, {UserField::kLevel, "99"}}},
          {{{UserField::kAlias, "Bob Jones"}, {UserField::kLevel, "20"}}}};
}

TEST(SbbstavoCheck, SaysWhatARunWouldMeetAndWritesNothing) {
  SynchronetSite site(TwoUsers(), "[dir]\ndata = ../data/\ndeldays = 30\n");
  ASSERT_TRUE(site.Settings().settings);
  const std::string tab = ReadFileBytes(site.UserTab());
  const std::string names = ReadFileBytes(site.NameDat());
  const Result r = Sbbstavo(site, "--check");
  // The path keeps its /../ because the output is compared as text, and the program is expected to
  // print the directory as joined, not resolved.
  const std::string data = site.Ctrl() + "/../data/user/";
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(r.out, site.Path("SBBSTAVO.INI") + ": site 3 of network TVO\n" +
                       "Levels: 0-9 -> 10, 10-99 -> 20, 100-65535 -> 90; expired users -> 5\n" +
                       "Deleted users' numbers: taken again after 30 days\n" +
                       site.Path("USERS.TVO") + ": not there yet\n" + data + ": 2 users\n" +
                       "A run would start.\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadFileBytes(site.UserTab()), tab);
  EXPECT_EQ(ReadFileBytes(site.NameDat()), names);
}

TEST(SbbstavoCheck, RefusesABadSettingOrBaseInOneLine) {
  SynchronetSite site(TwoUsers());
  ASSERT_TRUE(site.Settings("new_flags2 = 12\n").error.size());
  Result r = Sbbstavo(site, "--check");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, site.Path("SBBSTAVO.INI") +
                       ": [site] new_flags2: \"12\" is not a set of letters A-Z\n");
  ASSERT_TRUE(site.Settings().settings);
  WriteFileBytes(site.UserTab(), ReadFileBytes(site.UserTab()) + "cut");
  r = Sbbstavo(site, "--check");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("user.tab: 3 bytes past its last whole record\n"), std::string::npos)
      << r.out;
  // user.tab still has its three extra bytes here, so a missing name.dat must be reported even
  // when the other file is bad too.
  fs::remove(site.NameDat());
  r = Sbbstavo(site, "--check");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("name.dat: cannot be opened for reading\n"), std::string::npos) << r.out;
}

TEST(SbbstavoCheck, AnswersHelpVersionAndUnknownOptionsTouchingNothing) {
  SynchronetSite site(TwoUsers());
  Result r = Sbbstavo(site, "--help");
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("usage: sbbstavo --check"), std::string::npos);
  r = Sbbstavo(site, "--version");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out.rfind("sbbstavo ", 0), 0u) << r.out;
  r = Sbbstavo(site, "--bogus");
  // An unknown option ends with 2, as does a run without options, to tell wrong usage from the 1
  // of a refused setting or base.
  EXPECT_EQ(r.code, 2);
  r = Sbbstavo(site, "");
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("only --check"), std::string::npos);
  EXPECT_FALSE(fs::exists(site.Path("SBBSTAVO.INI")));
}

}  // namespace
}  // namespace converter::testing
