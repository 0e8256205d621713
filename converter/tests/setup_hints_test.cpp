// A new site's set-up mistakes, each refused in the line sites and scripts
// know, then one line that names what was looked for and what mends it; the
// run ends with 1 (100 for a USERS.TVO that is no compiled file) and changes
// nothing.

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "site_run.h"
#include "test-support/unusual_files.h"

namespace converter::testing {
namespace {

// Makes comparisons blind to where a long message was broken into screen lines: "drive C:" on one
// line or across two becomes "driveC:" either way. In return, missing or extra blanks go unseen.
std::string WithoutBlanks(std::string text) {
  std::erase_if(text, [](char c) { return c == ' ' || c == '\n'; });
  return text;
}

// One way to spoil a freshly built site, and the answer expected to it. The test looks for the
// refusal and then the hint in the output.
struct Mistake {
  const char* name;
  // Spoils the site; gives the shell words to put before pbtavo.
  std::function<std::string(SiteRun&)> make;
  const char* refusal;
  // The hint; "{site}" stands for the site's temporary directory.
  const char* hint;
  int code = 1;
};

void PrintTo(const Mistake& m, std::ostream* out) {
  *out << m.name;
}

class SetupHints : public ::testing::TestWithParam<Mistake>, public SiteRun {};

TEST_P(SetupHints, NameWhatWasLookedForAndTheFix) {
  Build(3, 6);
  // A mistake can work in two ways: make changes files at once, here, and the words it returns
  // change the environment in the shell that then starts pbtavo, as in "unset PB && exec".
  const std::string launcher = GetParam().make(*this) + " exec";
  // Taken after the site is spoiled, so that a difference found later can only come from the run.
  const auto before = ProBoardFileBytes(Users());
  SiteRunResult r = Pbtavo("", launcher);
  EXPECT_EQ(r.code, GetParam().code) << r.out << r.err;
  std::string hint = GetParam().hint;
  // Each search starts from the front again, so the loop ends only because the path put in does
  // not itself contain "{site}".
  for (std::size_t at; (at = hint.find("{site}")) != std::string::npos;) {
    hint.replace(at, 6, Root().string());
  }
  const std::string out = WithoutBlanks(r.out);
  const std::size_t refusal = out.find(WithoutBlanks(GetParam().refusal));
  EXPECT_NE(refusal, std::string::npos) << r.out;
  // Searching from the refusal onwards makes the order part of the check. Without a refusal the
  // start is npos, and this check fails too.
  EXPECT_NE(out.find(WithoutBlanks(hint), refusal), std::string::npos) << r.out;
  EXPECT_EQ(ProBoardFileBytes(Users()), before);
  EXPECT_FALSE(fs::exists(Work() / "PBTAVO.LOG"));
}

// Shared by missing, unmapped and unwritable files; the hint after it is what tells them apart.
const char* const kCannotOpenLine =
    "ERROR: While trying opening one of Remote Access files, or PBTAVO database file";

INSTANTIATE_TEST_SUITE_P(
    Mistakes, SetupHints,
    ::testing::Values(
        Mistake{"PbOnAnUnmappedDrive",
                [](SiteRun&) { return "PB='C:\\PB' && unset TAVO_DRIVE_C &&"; },
                "ERROR: SET PB is not defined in your AUTOEXEC.BAT",
                "PB is C:\\PB; C:\\PB\\CONFIG.PRO: drive C: has no host directory; set "
                "TAVO_DRIVE_C to the directory the DOS emulator mounts as C:"},
        Mistake{"NoConfigProThere",
                [](SiteRun& site) {
                  // The hint shows the name twice: joined in DOS style with a backslash, then as
                  // the host path that was tried.
                  fs::remove(site.Pb() / "CONFIG.PRO");
                  return std::string();
                },
                "ERROR: SET PB is not defined in your AUTOEXEC.BAT",
                "PB is {site}/pb; {site}/pb\\CONFIG.PRO ({site}/pb/CONFIG.PRO): not found (looked "
                "for {site}/pb/CONFIG.PRO)"},
        Mistake{"PbUnset", [](SiteRun&) { return "unset PB &&"; },
                "ERROR: SET PB is not defined in your AUTOEXEC.BAT",
                "PB is not set: set it to ProBoard's directory, where CONFIG.PRO lies"},
        Mistake{"UserFilesOnAnUnmappedDrive",
                [](SiteRun& site) {
                  // CONFIG.PRO itself stays readable and only the directory it names is out of
                  // reach, so the run gets past the PB check and fails at the user files.
                  WriteBytes(site.Pb() / "CONFIG.PRO", ConfigPro("D:\\BBS\\USERS"));
                  return "unset TAVO_DRIVE_D &&";
                },
                kCannotOpenLine,
                "The user files: drive D: has no host directory; set TAVO_DRIVE_D to the "
                "directory the DOS emulator mounts as D:; CONFIG.PRO names the user files' "
                "directory"},
        Mistake{
            "NoCompiledFile",
            [](SiteRun& site) {
              fs::remove(site.Work() / "USERS.TVO");
              return std::string();
            },
            kCannotOpenLine,
            "USERS.TVO: not found (looked for {site}/work/USERS.TVO); the TAVO database path of "
            "PBTAVO.CFG (pbtavocf) names its directory"},
        Mistake{"AUserFileMissing",
                [](SiteRun& site) {
                  // One of the five files is enough to stop the run, and the hint has to name that
                  // one.
                  fs::remove(site.Users() / "USERSXI.BBS");
                  return std::string();
                },
                kCannotOpenLine,
                "({site}/pb/users/USERSXI.BBS): not found (looked for "
                "{site}/pb/users/USERSXI.BBS); CONFIG.PRO names the user files' directory"},
        Mistake{"NoSettingsBesideTheProgram",
                [](SiteRun& site) {
                  fs::remove(site.Prog() / "PBTAVO.CFG");
                  return std::string();
                },
                "ERROR: Can not find PBTAVO.CFG",
                "Looked beside the program, in {site}/prog/: not found (looked for "
                "{site}/prog/PBTAVO.CFG); started by name (through PATH) pbtavo takes the current "
                "directory instead"},
        Mistake{"NotACompiledFile",
                [](SiteRun& site) {
                  // The file is there and readable but not in compiled form, which is the case
                  // that ends with 100.
                  WriteText(site.Work() / "USERS.TVO", "Dear sysop, here are the users");
                  return std::string();
                },
                "ERROR: USERS.TVO", "is not a compiled users file of this network", 100},
        Mistake{"AnotherNetworksFile",
                [](SiteRun& site) {
                  // Only the tag is set: the build date and count keep their defaults, so the tag
                  // alone has to cause the refusal.
                  WriteCompiledDatabase(site.Work() / "USERS.TVO", {}, {.plainTag = "OTHERNET"});
                  return std::string();
                },
                "Incorrect PBTAVO database file",
                "USERS.TVO: compiled by the tavomgr of another network or release"}),
    [](const ::testing::TestParamInfo<Mistake>& test) { return std::string(test.param.name); });

// A user file that may not be written: as the site's user, by its mode;
// as root, which writes through any mode, on a read-only mount.
TEST(SetupHintsReadOnly, AUserFileThatCannotBeWrittenIsNamed) {
  SiteRun site;
  site.Build(3, 6);
  const std::string file = (site.Users() / "USERSPB.BBS").string();
  std::string launcher = "exec";
  // An ordinary user is stopped by the mode alone, and the run at the end of the test does the
  // checking.
  if (geteuid() != 0) {
    fs::permissions(file, fs::perms::owner_read);
  } else if (testsupport::ReadOnlyMountsAvailable()) {
    SiteRunResult r = site.Pbtavo("", "exec");  // the site runs as it should first
    ASSERT_EQ(r.code, 0) << r.out;
    site.Restore();
    // The run is wrapped in a larger shell command here, so Pbtavo cannot start it and collect its
    // output; the files o and e take the output instead, and o is read back below.
    const std::string command = testsupport::WithReadOnlyFiles(
        {file}, site.Command("", "exec", site.Root() / "o", site.Root() / "e"));
    testsupport::Shell(command);
    const std::string out = WithoutBlanks(ReadText(site.Root() / "o"));
    EXPECT_NE(out.find(WithoutBlanks(kCannotOpenLine)), std::string::npos) << out;
    EXPECT_NE(out.find(WithoutBlanks("(" + file + "): no permission to read and write " + file)),
              std::string::npos)
        << out;
    // The run below has no read-only mount, and root could write the file there in spite of its
    // mode.
    return;
  } else {
    GTEST_SKIP() << "root, and no read-only mounts here";
  }
  SiteRunResult r = site.Pbtavo("", launcher);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(
      WithoutBlanks(r.out).find(WithoutBlanks("(" + file + "): no permission to read and write")),
      std::string::npos)
      << r.out;
}

}  // namespace
}  // namespace converter::testing
