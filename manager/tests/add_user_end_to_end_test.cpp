// The first step of a user's road, as the administrator takes it: tavomgr in
// tmux on the demo directory adds a site operator with a level and writes his
// report; then "tavomgr /C" compiles and the built pbtavo brings him into a
// site's ProBoard files, where his password must be the one of his report.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "kit/keys.h"
#include "site_files.h"
#include "test-support/temp_directory.h"
#include "test-support/unusual_files.h"

namespace manager {
namespace {

using testing::ProBoardConfig;
using testing::SiteSettings;

namespace fs = std::filesystem;

const std::string kBin = TAVO_BIN_DIR;

std::string Quote(const std::string& text) {
  return testsupport::ShellQuoted(text);
}

using Outcome = testsupport::ShellOutcome;
using testsupport::Shell;

// ProBoard's password checksum: the CRC-32 register after the last byte,
// without the final complement.
std::uint32_t ProBoardCrc(const std::string& text) {
  // The register starts with all bits set, so an empty text gives FFFFFFFF here, where the usual
  // CRC-32 would give 0.
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : text) {
    crc ^= c;
    // The mask is all ones when the low bit is set and zero otherwise, so the polynomial is mixed
    // in only when a one bit is shifted out.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc;
}

// Reads a little-endian number: 78 56 34 12 gives 0x12345678. Each byte passes through uint8_t
// because a plain char may be negative and would spread its sign over the higher bytes. The caller
// must make sure that at + 3 is still inside the string.
std::uint32_t U32At(const std::string& bytes, std::size_t at) {
  return std::uint32_t(std::uint8_t(bytes[at])) | std::uint32_t(std::uint8_t(bytes[at + 1])) << 8 |
         std::uint32_t(std::uint8_t(bytes[at + 2])) << 16 |
         std::uint32_t(std::uint8_t(bytes[at + 3])) << 24;
}

class AddUserRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip here leaves started_ false, so TearDown does not try to end a tmux server that was
    // never started.
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is missing";
    kit::KitInit();
    demo_ = root_.Path() + "/demo";
    const Outcome made =
        Shell("TAVO_BUILD_DIR=" + Quote(fs::path(kBin).parent_path().string()) + " " +
              Quote(std::string(TAVO_SOURCE_DIR) + "/tools/make_demo.sh") + " " + Quote(demo_));
    ASSERT_EQ(made.exitCode, 0) << made.output;
    // The process number makes the name unique. It is also the socket name, so parallel runs do
    // not share a server and kill-server ends only this one. The empty configuration keeps the
    // user's own tmux settings out.
    session_ = "tavomgr-road-" + std::to_string(::getpid());
    tmux_ = "tmux -L " + session_ + " -f /dev/null ";
    // No spooler on the way: the report must say on the status line that it
    // was not printed.
    const std::string inner =
        "env LANG=C.UTF-8 PATH=/nonexistent " + Quote(kBin + "/tavomgr") + "; exec sh";
    // The shell that follows the manager keeps the pane open after it ends. Without it the session
    // would close and "Good-bye" could no longer be captured.
    ASSERT_EQ(std::system((tmux_ + "new-session -d -s " + session_ + " -x 80 -y 25 -c " +
                           Quote(demo_) + " " + Quote(inner))
                              .c_str()),
              0);
    started_ = true;
  }
  void TearDown() override {
    if (started_) std::system((tmux_ + "kill-server 2>/dev/null").c_str());
  }
  std::string Capture() { return Shell(tmux_ + "capture-pane -p -t " + session_).output; }
  // The keys go to the shell unquoted, so that "Down Enter" is two keys, while a part in single
  // quotes, such as 'road tester', arrives as one argument with its space.
  void Send(const std::string& keys) {
    std::system((tmux_ + "send-keys -t " + session_ + " " + keys).c_str());
  }
  // Looks up to 100 times, 100 ms apart, so it gives up after a little over ten seconds. A text
  // already on the screen matches at once, so wait for one that only the next step brings up.
  bool WaitFor(const std::string& text) {
    for (int i = 0; i < 100; ++i) {
      if (Capture().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  testsupport::TempDirectory root_;
  std::string demo_, session_, tmux_;
  bool started_ = false;
};

// Every key is sent only after the screen that expects it has appeared. Site 12 links the parts:
// the number typed here must be the one looked up in the report and the one whose key is extracted
// for the site.
TEST_F(AddUserRoad, ReportPasswordIsTheOneTheSiteGets) {
  ASSERT_TRUE(WaitFor("users in database")) << Capture();
  Send("Enter");
  ASSERT_TRUE(WaitFor("Name up to 25 characters")) << Capture();
  Send("'road tester' F2");
  ASSERT_TRUE(WaitFor("Level Select")) << Capture();
  Send("Enter");
  ASSERT_TRUE(WaitFor("Level 2 (Sec 50 for 365 days)")) << Capture();
  Send("Down Enter");
  ASSERT_TRUE(WaitFor("Level: 2")) << Capture();
  Send("F10");
  ASSERT_TRUE(WaitFor("Security: 50")) << Capture();
  Send("F3");
  ASSERT_TRUE(WaitFor("System Operator")) << Capture();
  Send("Tab Tab Tab BSpace 12 F10");
  ASSERT_TRUE(WaitFor("Insert the user Road Tester ?")) << Capture();
  Send("Enter");
  ASSERT_TRUE(WaitFor("Record was updated, Press Any Key...")) << Capture();
  Send("Space");
  ASSERT_TRUE(WaitFor("ROADTES.TXT created")) << Capture();
  Send("Space");
  ASSERT_TRUE(WaitFor("ROADTES.TXT was not printed: no printer (lp)")) << Capture();
  Send("Escape");
  ASSERT_TRUE(WaitFor("Menu Options")) << Capture();
  Send("Escape");
  ASSERT_TRUE(WaitFor("Good-bye")) << Capture();

  const std::string reportPath = demo_ + "/ROADTES.TXT";
  struct stat st {};
  ASSERT_EQ(::stat(reportPath.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string report = testsupport::ReadFileBytes(reportPath);
  EXPECT_NE(report.find("Dear Road Tester,"), std::string::npos) << report;
  // PasswordEntry pads the number to three characters and adds ": ", so site 12 is found as " 12:
  // ". Those five characters are skipped and the seven of the password taken.
  const std::size_t at = report.find(" 12: ");
  ASSERT_NE(at, std::string::npos) << report;
  const std::string password = report.substr(at + 5, 7);

  const Outcome compiled = Shell("cd " + Quote(demo_) + " && " + Quote(kBin + "/tavomgr") + " /C");
  ASSERT_EQ(compiled.exitCode, 0) << compiled.output;

  const std::string site = root_.Path() + "/site";
  for (const char* d : {"/prog", "/pb/users", "/work"}) fs::create_directories(site + d);
  fs::create_symlink(kBin + "/pbtavo", site + "/prog/pbtavo");
  testsupport::WriteFileBytes(site + "/prog/PBTAVO.CFG", SiteSettings());
  // The shell creates the key file through the redirection, so the umask is what makes it mode
  // 600.
  const Outcome extracted =
      Shell("cd " + Quote(demo_) + " && umask 077 && " + Quote(kBin + "/tavokeys") +
            " extract 12 SITEKEYS.CFG > " + Quote(site + "/prog/SITEKEYS.CFG"));
  ASSERT_EQ(extracted.exitCode, 0) << extracted.output;
  testsupport::WriteFileBytes(site + "/pb/CONFIG.PRO", ProBoardConfig(site + "/pb/users"));
  // The site starts without users, so a record found later can only have come from the converter.
  for (const char* f :
       {"USERS.BBS", "USERSPB.BBS", "USERSIDX.BBS", "USERSXI.BBS", "LASTREAD.BBS"}) {
    testsupport::WriteFileBytes(site + "/pb/users/" + f, "");
  }
  fs::copy_file(demo_ + "/USERS.TVO", site + "/work/USERS.TVO");
  // TAVO_SITEKEYS is removed so that a setting of whoever runs the test does not reach the
  // converter.
  const Outcome converted =
      Shell("cd " + Quote(site + "/work") + " && env -u TAVO_SITEKEYS PB=" + Quote(site + "/pb") +
            " " + Quote(site + "/prog/pbtavo"));
  ASSERT_EQ(converted.exitCode, 0) << converted.output;

  const std::string bbs = testsupport::ReadFileBytes(site + "/pb/users/USERS.BBS");
  const std::string pb = testsupport::ReadFileBytes(site + "/pb/users/USERSPB.BBS");
  ASSERT_EQ(bbs.size() % 1016, 0u);
  // Both files hold one record per user in the same order, 1016 bytes in one and 711 in the other,
  // so index r below means the same user in both.
  ASSERT_EQ(pb.size(), bbs.size() / 1016 * 711);
  bool found = false;
  for (std::size_t r = 0; r * 1016 < bbs.size(); ++r) {
    // The name is stored with its length in the first byte and its text from the second.
    const std::string name = bbs.substr(r * 1016 + 1, std::uint8_t(bbs[r * 1016]));
    if (name != "Road Tester") continue;
    found = true;
    // The password field has 16 bytes and ends at the first zero byte. Without one, find gives
    // npos and the whole field is compared.
    const std::string stored = pb.substr(r * 711 + 104, 16);
    EXPECT_EQ(stored.substr(0, stored.find('\0')), password);
    EXPECT_EQ(U32At(bbs, r * 1016 + 383), ProBoardCrc(password));
  }
  // Without this check a converter that added nobody would pass, since the loop would compare
  // nothing.
  EXPECT_TRUE(found) << converted.output;
}

}  // namespace
}  // namespace manager
