// pbtavocf run as a site operator runs it, in tmux, and the built pbtavo then
// converting a small site with the settings it saved. The site's files are
// written here byte by byte, as the converter's file layouts give them.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "kit/keys.h"
#include "kit/text_dates.h"
#include "test-support/compiled_packets.h"
#include "test-support/temp_directory.h"
#include "test-support/unusual_files.h"

namespace settings {
namespace {

namespace fs = std::filesystem;

const std::string kEditor = std::string(TAVO_BIN_DIR) + "/pbtavocf";
const std::string kConverter = std::string(TAVO_BIN_DIR) + "/pbtavo";

std::string Quote(const std::string& text) {
  return testsupport::ShellQuoted(text);
}

using Outcome = testsupport::ShellOutcome;
using testsupport::Shell;

// --- The site's files, from the layouts the converter reads. ---

void PutLe(std::string& bytes, std::size_t at, std::uint32_t value, int width) {
  // Low byte first: 0x1234 with width 2 is stored as 34 12, in place, so the record must already
  // reach to at + width.
  for (int i = 0; i < width; ++i) bytes[at + i] = char(value >> (8 * i));
}
std::uint32_t GetLe(const std::string& bytes, std::size_t at, int width) {
  std::uint32_t v = 0;
  for (int i = 0; i < width; ++i) v |= std::uint32_t(std::uint8_t(bytes[at + i])) << (8 * i);
  return v;
}
void PutPascal(std::string& bytes, std::size_t at, const std::string& text) {
  bytes[at] = char(text.size());
  bytes.replace(at + 1, text.size(), text);
}
std::string GetPascal(const std::string& bytes, std::size_t at) {
  return bytes.substr(at + 1, std::uint8_t(bytes[at]));
}

// The CRC register of the name after its last character, not complemented.
std::uint32_t NameCrc(const std::string& name) {
  // The usual reflected CRC-32, worked bit by bit with no table, over the name as UpperText gives
  // it and not as the records spell it.
  std::uint32_t crc = 0xFFFFFFFF;
  for (char c : kit::UpperText(name)) {
    crc ^= std::uint8_t(c);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (crc & 1 ? 0xEDB88320 : 0);
  }
  return crc;
}

constexpr std::size_t kBbsUser = 1016, kPbUser = 711;

// One known user of the site, with the five files in step.
void WriteSiteUser(const fs::path& dir, const std::string& name, std::uint16_t security) {
  std::string bbs(kBbsUser, '\0'), pb(kPbUser, '\0'), index(8, '\0');
  PutPascal(bbs, 0, name);
  PutPascal(bbs, 266, name);
  PutLe(bbs, 450, security, 2);
  PutPascal(bbs, 905, "01-01-01");
  pb.replace(0, name.size(), name);
  // The same CRC goes into both halves of the 8-byte index entry, as the same name went into both
  // fields of the USERS.BBS record.
  PutLe(index, 0, NameCrc(name), 4);
  PutLe(index, 4, NameCrc(name), 4);
  testsupport::WriteFileBytes((dir / "USERS.BBS").string(), bbs);
  testsupport::WriteFileBytes((dir / "USERSPB.BBS").string(), pb);
  testsupport::WriteFileBytes((dir / "USERSIDX.BBS").string(), index);
  testsupport::WriteFileBytes((dir / "USERSXI.BBS").string(), std::string(200, '\0'));
  testsupport::WriteFileBytes((dir / "LASTREAD.BBS").string(), std::string(400, '\0'));
}

struct TvoUser {
  std::string name;
  std::int32_t key;
  std::uint16_t security;
  kit::PackedDate subDate;
  std::uint8_t mode;
};

// USERS.TVO as the manager of this release compiles it.
void WriteCompiledDatabase(const fs::path& file, const std::vector<TvoUser>& users) {
  const kit::BuildTexts build = kit::UnpackBuildInfo(kit::BuildInfo());
  std::vector<std::uint8_t> bytes;
  const auto packet = [&](const std::string& text, std::span<const std::uint8_t> fixed = {}) {
    const std::vector<std::uint8_t> one = testsupport::PacketBytes({text}, fixed);
    bytes.insert(bytes.end(), one.begin(), one.end());
  };
  // The order is fixed: tag, date, user count, one packet per user. The count is decimal text, "2"
  // for the site below, and must agree with the packets that follow.
  packet(kit::ProductTag);
  packet(kit::ScrambleText(kit::SwapDateOrder(kit::UnscrambleText(build.buildDate))));
  packet(std::to_string(users.size()));
  for (const TvoUser& u : users) {
    // UserFixedPart writes the key as it gets it but encodes the other three values itself, so the
    // key alone is encoded here.
    packet(kit::ScrambleText(u.name),
           testsupport::UserFixedPart(kit::EncodeNumber(std::uint32_t(u.key), 4), u.security,
                                      u.subDate, u.mode));
  }
  testsupport::WriteFileVector(file.string(), bytes);
}

std::string ConfigPro(const std::string& userFilesPath) {
  std::string bytes(300, '\xAA');
  // The path field runs from offset 239 to the end, 239 + 61 = 300. It is zeroed first so that no
  // filler follows the path, which must fit into the 61 bytes.
  bytes.replace(239, 61, std::string(61, '\0'));
  bytes.replace(239, userFilesPath.size(), userFilesPath);
  return bytes;
}

TEST(PbtavocfWithoutATerminal, SaysSoInOneLineAndChangesNothing) {
  // The editor runs in this fresh directory, so the last check would show a settings file created
  // before the program gave up.
  testsupport::WorkingDirectory dir;
  const Outcome run = Shell(Quote(kEditor));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output, "PBTAVOCF needs a terminal\n");
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// A site: prog/ (pbtavo, PBTAVO.CFG, SITEKEYS.CFG, where pbtavocf is run),
// x/ (drive X: with TVO/USERS.TVO and the log directory logs/), pb/
// (CONFIG.PRO) with pb/users/ (the five user files) and work/, where pbtavo
// is run from.
class PbtavocfInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is missing";
    kit::KitInit();
    for (const char* d : {"prog", "x/TVO", "x/logs", "pb/users", "work"})
      fs::create_directories(Dir() / d);
    fs::create_symlink(kConverter, Dir() / "prog/pbtavo");
    // The entry is for site 12, the number typed into the editor later. Both programs run with
    // TAVO_SITEKEYS unset, so a value from the caller's environment cannot take part.
    testsupport::WriteFileBytes((Dir() / "prog/SITEKEYS.CFG").string(), "SITE12=4711\n");
    fs::permissions(Dir() / "prog/SITEKEYS.CFG", fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::replace);
    testsupport::WriteFileBytes((Dir() / "pb/CONFIG.PRO").string(),
                                ConfigPro((Dir() / "pb/users").string()));
    WriteSiteUser(Dir() / "pb/users", "Old Timer", 50);
    // Old Timer's subscription ended in 2001, so his 50 has to be lowered. Fresh Member is in none
    // of the user files and his end date lies 100 days after today, so he is added and keeps his
    // 40 whenever the test runs.
    WriteCompiledDatabase(Dir() / "x/TVO/USERS.TVO",
                          {{"Old Timer", 1234567, 50, kit::TextToDate("01-01-2001"), 1},
                           {"Fresh Member", 2345678, 40, kit::AddDays(kit::Today(), 100), 1}});

    // The process id names a tmux server of its own, which keeps parallel runs apart and lets
    // kill-server end just this one.
    session_ = "pbtavocf-e2e-" + std::to_string(::getpid());
    tmux_ = "tmux -L " + session_ + " -f /dev/null ";
    // $? has to be read directly after the editor ends. The shell started last keeps the pane
    // open, so that the screen can still be captured afterwards.
    const std::string inner =
        "env -u TAVO_SITEKEYS LANG=C.UTF-8 " + Quote(kEditor) + "; echo exit=$? >rc.txt; exec sh";
    const std::string command = tmux_ + "new-session -d -s " + session_ + " -x 80 -y 25 -c " +
                                Quote((Dir() / "prog").string()) + " " + Quote(inner);
    ASSERT_EQ(std::system(command.c_str()), 0);
    started_ = true;
  }
  void TearDown() override {
    if (started_) std::system((tmux_ + "kill-server 2>/dev/null").c_str());
  }

  fs::path Dir() const { return dir_.Path(); }
  std::string Capture() { return Shell(tmux_ + "capture-pane -p -t " + session_).output; }
  // Keys one send at a time, so an Esc never runs into the key behind it.
  void Send(const std::string& keys) {
    std::system((tmux_ + "send-keys -t " + session_ + " " + keys).c_str());
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
  // With -l tmux sends the text as characters; without it a word such as Down would be taken as a
  // key name.
  void Type(const std::string& text) { Send("-l " + Quote(text)); }
  bool WaitFor(const std::string& text, bool present = true) {
    for (int i = 0; i < 100; ++i) {
      if ((Capture().find(text) != std::string::npos) == present) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  std::string ExitLine() {
    for (int i = 0; i < 100; ++i) {
      // A missing file reads as an empty string, so the loop also waits through the time before
      // the shell has written the line.
      std::string line = testsupport::ReadFileBytes((Dir() / "prog/rc.txt").string());
      if (!line.empty()) return line;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "";
  }

  testsupport::TempDirectory dir_;
  std::string session_, tmux_;
  bool started_ = false;
};

TEST_F(PbtavocfInTmux, SettingsSavedHereAreWhatTheConverterGivesItsUsers) {
  ASSERT_TRUE(WaitFor("PBTAVO Configuration program")) << Capture();
  Type("X:\\Logs");
  Send("Down");
  Type("X:\\TVO");
  Send("Down");
  // The two number fields get a BSpace before their digits, the path fields do not. The checks
  // after the conversion expect exactly 17 and 12.
  Send("BSpace");
  Type("17");
  Send("Down");
  Send("BSpace");
  Type("12");
  Send("F1");
  ASSERT_TRUE(WaitFor("Ex.FlagsOn:")) << Capture();
  // The c goes into the field the screen opens on and the a into the next one; they come back
  // below as flag C and as A in ExFlagsOn.
  Type("c");
  Send("Down");
  Type("a");
  Send("Escape");
  ASSERT_TRUE(WaitFor("Ex.FlagsOn:", false)) << Capture();
  Send("F2");
  ASSERT_TRUE(WaitFor("Clear screen")) << Capture();
  Send("Down");
  Send("Enter");
  Send("Escape");
  // The box has to be gone before the next Escape, which is meant for the main screen and brings
  // up the save question.
  ASSERT_TRUE(WaitFor("Clear screen", false)) << Capture();
  Send("Escape");
  ASSERT_TRUE(WaitFor("Save Changes ?")) << Capture();
  Send("Enter");
  EXPECT_EQ(ExitLine(), "exit=0\n");
  // The site has its key: nothing is said after the screen.
  EXPECT_EQ(Capture().find("refuse"), std::string::npos) << Capture();

  // The converter runs in work/, away from its settings in prog/. TAVO_DRIVE_X makes x/ the drive
  // X:, so the typed X:\TVO leads to x/TVO and X:\Logs to x/logs, although the case differs.
  const Outcome run = Shell("cd " + Quote((Dir() / "work").string()) +
                            " && env -u TAVO_SITEKEYS PB=" + Quote((Dir() / "pb").string()) +
                            " TAVO_DRIVE_X=" + Quote((Dir() / "x").string()) + " " +
                            Quote((Dir() / "prog/pbtavo").string()));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("Site #12"), std::string::npos) << run.output;

  const std::string bbs = testsupport::ReadFileBytes((Dir() / "pb/users/USERS.BBS").string());
  const std::string pb = testsupport::ReadFileBytes((Dir() / "pb/users/USERSPB.BBS").string());
  // Each file held one record before, so two mean that one user was added. The sizes must hold
  // before the second record is cut out below.
  ASSERT_EQ(bbs.size(), 2 * kBbsUser);
  ASSERT_EQ(pb.size(), 2 * kPbUser);
  // The expired user went down to the basic security typed.
  EXPECT_EQ(GetLe(bbs, 450, 2), 17u);
  // The new user: flag C in the flag bytes, A in ExFlagsOn, "Clear screen".
  const std::string user = bbs.substr(kBbsUser), pbUser = pb.substr(kPbUser);
  EXPECT_EQ(GetPascal(user, 0), "Fresh Member");
  EXPECT_EQ(GetLe(user, 450, 2), 40u);
  // C is bit 2 of the fourth byte, 1 << 2 = 0x04. The length 4 is needed because the literal
  // begins with zero bytes, which would otherwise end it at once.
  EXPECT_EQ(user.substr(436, 4), std::string("\0\0\0\x04", 4));
  // Here A is the highest bit of the number, on disk 00 00 00 80, and not the lowest bit of a
  // byte.
  EXPECT_EQ(GetLe(pbUser, 164, 4), 0x80000000u);
  EXPECT_EQ(GetLe(pbUser, 168, 4), 0u);
  EXPECT_EQ(std::uint8_t(user[434]), 0x02);
  EXPECT_EQ(std::uint8_t(user[435]), 0);
  EXPECT_EQ(std::uint8_t(pbUser[172]), 0);
  EXPECT_EQ(user[957], '@');

  const std::string log = testsupport::ReadFileBytes((Dir() / "x/logs/PBTAVO.LOG").string());
  EXPECT_NE(log.find("1 New users were added to database."), std::string::npos) << log;
  EXPECT_NE(log.find("1 Users were moved to Basic Security."), std::string::npos) << log;
  // The log went to the directory from the settings and not to the one the converter was started
  // in.
  EXPECT_FALSE(fs::exists(Dir() / "work/PBTAVO.LOG"));
}

}  // namespace
}  // namespace settings
