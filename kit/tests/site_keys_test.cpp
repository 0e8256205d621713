/*
 * Drives the site key loader with small tables written into a temporary directory, checking both
 * the parsed keys and the wording of each refusal. A load answers through an optional result or a
 * bool, with the reason for a refusal in an error string. Refusals are compared from the path
 * onward, and several cases also check that no key or line break gets into the message. Checks
 * that change the user or the state of the whole process run in a forked child, which reports by
 * exit status and, in one case, a pipe.
 */
#include "kit/site_keys.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "kit/tests/key_file_fixture.h"

namespace kit {
namespace {

using testing::KeyFileDirectory;

// A key that must never show up in a message.
constexpr char kSecret[] = "1357924680";

// The table mixes CRLF and LF endings, upper and lower case names, a leading zero (SITE07 is site
// 7), spaces around the signs, and both ends of the signed 32-bit range.
TEST(SiteKeysTest, ReadsKeysSecondKeysCommentsAndBlankLines) {
  KeyFileDirectory dir;
  std::string path = dir.Write("SITEKEYS.CFG",
                               "; the network's keys\r\n"
                               "\r\n"
                               "SITE1=123456\r\n"
                               "  SITE2 = -2147483648 , 2147483647  \r\n"
                               "site80=+42\n"
                               "SITE07=0,-1\r\n");
  // Starts with text in it, so the empty string expected below proves that a successful load
  // clears an old message.
  std::string error = "stale";
  std::optional<SiteKeys> keys = LoadSiteKeys(path, error);
  ASSERT_TRUE(keys) << error;
  EXPECT_EQ(error, "");
  EXPECT_EQ(keys->Key(1), 123456);
  EXPECT_EQ(keys->SecondKey(1), 123456) << "the second key defaults to the first";
  EXPECT_EQ(keys->Key(2), INT32_MIN);
  EXPECT_EQ(keys->SecondKey(2), INT32_MAX);
  EXPECT_EQ(keys->Key(80), 42);
  EXPECT_EQ(keys->Key(7), 0);
  EXPECT_EQ(keys->SecondKey(7), -1);
  // Site 7 has key 0, so a zero key can't mean "not listed"; Has is what tells the two apart. It
  // must also answer false, not fail, for 0 and 81, just outside 1..80.
  EXPECT_TRUE(keys->Has(7));
  EXPECT_FALSE(keys->Has(3));
  EXPECT_FALSE(keys->Has(0));
  EXPECT_FALSE(keys->Has(81));
}

TEST(SiteKeysTest, RefusesBadLinesNamingFileLineAndFix) {
  struct Case {
    std::string badLine;
    std::string says;
  } cases[] = {
      {"SITE=1357924680", "malformed line; write SITE<n>=<key>"},
      {"SITEx=1357924680", "malformed line"},
      {"KEY1=1357924680", "malformed line"},
      {"SITE4 1357924680", "malformed line"},
      {"SITE4=", "key is not a signed 32-bit number"},
      {"SITE4=1357924680,", "malformed line"},
      {"SITE-4=1357924680", "malformed line"},
      {"SITE0=1357924680", "site number outside 1..80; use a site number from 1 to 80"},
      {"SITE81=1357924680", "site number outside 1..80"},
      {"SITE4=2147483648", "key is not a signed 32-bit number; use a whole number from"},
      {"SITE4=-2147483649", "key is not a signed 32-bit number"},
      {"SITE4=1357924680x", "key is not a signed 32-bit number"},
      {"SITE4=1357924680,99999999999", "second key is not a signed 32-bit number"},
      {"SITE4=0x1F", "key is not a signed 32-bit number"},
      {"SITE4=" + std::string(300, '1'), "line too long"},
      {"SITE1=1357924680", "site 1 appears twice (first on line 2); keep one line per site"},
  };
  KeyFileDirectory dir;
  for (const Case& c : cases) {
    std::string path =
        dir.Write("SITEKEYS.CFG", "; keys\r\nSITE1=1357924680\r\n" + c.badLine + "\r\nSITE9=5\r\n");
    std::string error;
    EXPECT_FALSE(LoadSiteKeys(path, error)) << c.badLine;
    // rfind with position 0 matches only at the start, so this is a prefix test.
    EXPECT_EQ(error.rfind(path + " line 3: ", 0), 0u) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(error.find(kSecret), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

TEST(SiteKeysTest, RefusesFilesOthersMayReadOrWrite) {
  KeyFileDirectory dir;
  // The first four modes each add a single bit to 0600: group read, group write, others read,
  // others write. Each must be enough for a refusal by itself.
  for (unsigned mode : {0640u, 0620u, 0604u, 0602u, 0666u}) {
    std::string path = dir.Write("SITEKEYS.CFG", "SITE1=1357924680\r\n", mode);
    std::string error;
    EXPECT_FALSE(LoadSiteKeys(path, error)) << std::oct << mode;
    const std::string said = path + ": readable or writable by group or others; run chmod 600 ";
    EXPECT_EQ(error, said + path);
  }
  // 0400 shows that the owner needs no write permission for a load.
  for (unsigned mode : {0600u, 0400u}) {
    std::string path = dir.Write("SITEKEYS.CFG", "SITE1=1357924680\r\n", mode);
    std::string error;
    EXPECT_TRUE(LoadSiteKeys(path, error)) << error;
  }
}

// Someone else's table could hold keys he chose; a link is judged by the file
// it leads to. Needs a process that may give files away (root, as in CI).
TEST(SiteKeysTest, RefusesATableOwnedByAnotherUser) {
  KeyFileDirectory dir;
  // Must differ from the user running the test, or the refusals would not happen: 65534 normally,
  // 65533 when the test itself runs as 65534.
  const uid_t other = geteuid() == 65534 ? 65533 : 65534;
  const std::string user = std::to_string(geteuid());
  // Tried on a throwaway file first, so a process without the right to chown skips the test
  // instead of failing it. The group argument -1 leaves the group alone.
  std::string probe = dir.Write("PROBE", "");
  if (chown(probe.c_str(), other, -1) != 0) GTEST_SKIP() << "cannot give a file away here";

  std::string theirs = dir.Write("THEIRS.CFG", "SITE1=1357924680\r\n");
  ASSERT_EQ(chown(theirs.c_str(), other, -1), 0);
  std::string mine = dir.Write("MINE.CFG", "SITE1=1357924680\r\n");
  std::filesystem::create_symlink(theirs, dir / "TO_THEIRS.CFG");
  std::filesystem::create_symlink(mine, dir / "THEIR_LINK_TO_MINE.CFG");
  // lchown changes the link itself; chown would follow it and give away MINE.CFG, which has to
  // stay ours.
  ASSERT_EQ(lchown((dir / "THEIR_LINK_TO_MINE.CFG").c_str(), other, -1), 0);
  struct Case {
    std::string path;
    bool accepted;
  } cases[] = {
      {theirs, false},
      {dir / "TO_THEIRS.CFG", false},
      {mine, true},
      {dir / "THEIR_LINK_TO_MINE.CFG", true},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(LoadSiteKeys(c.path, error).has_value(), c.accepted) << c.path;
    if (!c.accepted) {
      // The message repeats the path the caller passed, here the link's own name for
      // TO_THEIRS.CFG, not the target's.
      EXPECT_EQ(error, c.path + ": owned by another user; run chown " + user + " " + c.path);
    }
  }
}

// A site's converter run by its own account while root made the table (sudo
// tavokeys): the table passes the owner rule, but "chmod 600" would change
// nothing, so the message must name the owner change. Needs a process that may
// become another user (root, as in CI); the child does so and reports back.
TEST(SiteKeysTest, ARootTableThatThisUserCannotReadNamesTheOwnerChange) {
  KeyFileDirectory dir;
  if (geteuid() != 0) GTEST_SKIP() << "needs root to read as another user";
  // The child needs search permission on the directory to reach the table; without it the load
  // would fail on the directory and not on the file.
  std::filesystem::permissions(dir.Path(), std::filesystem::perms(0755));
  const std::string path = dir.Write("SITEKEYS.CFG", "SITE1=1357924680\r\n");
  const uid_t other = 65534;

  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipeEnds[0]);
    // The group goes first: once setuid has given up root, setgid would no longer be permitted.
    if (setgid(other) != 0 || setuid(other) != 0) _exit(2);
    std::string error;
    const bool loaded = LoadSiteKeys(path, error).has_value();
    if (write(pipeEnds[1], error.data(), error.size()) < 0) _exit(3);
    // Status 0 means refused as expected, 1 loaded, 2 could not change user, 3 could not write.
    // _exit skips the exit handlers and buffered output the child inherited from the test process.
    _exit(loaded ? 1 : 0);
  }
  // The parent's copy of the write end must be closed, or the read loop below would never see end
  // of file and would hang.
  close(pipeEnds[1]);
  std::string error;
  char chunk[256];
  for (ssize_t got; (got = read(pipeEnds[0], chunk, sizeof chunk)) > 0;) error.append(chunk, got);
  close(pipeEnds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the table was read or the child could not start";
  EXPECT_EQ(error, path + ": cannot be read by this user; run chown " + std::to_string(other) +
                       " " + path);
  EXPECT_EQ(error.find(kSecret), std::string::npos);
}

// In a child, which starts dumpable and, where the process may still raise
// it, with a core limit: the test process keeps its own state. The table is
// private from the first read on, whether it is accepted or refused part way.
TEST(SiteKeysTest, LoadingLeavesNoCoreAndNoWayToTraceTheKeys) {
  KeyFileDirectory dir;
  std::string good = dir.Write("GOOD.CFG", "SITE1=1357924680\r\n");
  std::string bad = dir.Write("BAD.CFG", "SITE1=1357924680\r\nSITE2=x\r\n");
  enum : int { kPrivate = 0, kDumpable = 1, kCoreLimitLeft = 2, kCannotStart = 3 };
  for (const std::string& path : {good, bad}) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      rlimit core{RLIM_INFINITY, RLIM_INFINITY};
      // Raising the hard limit may be refused; the soft limit then goes up as far as the existing
      // hard limit allows.
      if (setrlimit(RLIMIT_CORE, &core) != 0) {
        getrlimit(RLIMIT_CORE, &core);
        core.rlim_cur = core.rlim_max;
        setrlimit(RLIMIT_CORE, &core);
      }
      getrlimit(RLIMIT_CORE, &core);
      // An earlier load in this process may have taken the limit for good.
      bool coreAllowed = core.rlim_cur != 0;
      if (prctl(PR_SET_DUMPABLE, 1, 0, 0, 0) != 0) _exit(kCannotStart);
      std::string error;
      LoadSiteKeys(path, error);
      if (prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 0) _exit(kDumpable);
      getrlimit(RLIMIT_CORE, &core);
      // Both limits must be zero, since a process may raise its soft limit again up to the hard
      // one. If the limit was already zero before the load, this check proves nothing and is
      // passed over.
      if (coreAllowed && (core.rlim_cur != 0 || core.rlim_max != 0)) _exit(kCoreLimitLeft);
      _exit(kPrivate);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kPrivate)
        << path << ": " << (WEXITSTATUS(status) == kDumpable ? "still dumpable" : "core limit");
  }
}

TEST(SiteKeysTest, RefusesWhatIsNoKeyTable) {
  KeyFileDirectory dir;
  std::filesystem::create_directory(dir / "ADIR");
  std::string empty = dir.Write("EMPTY.CFG", "; nothing yet\r\n\r\n");
  struct Case {
    std::string path, says;
  } cases[] = {
      {dir / "MISSING.CFG", "site key table not found; create it with \"tavokeys new\""},
      {dir / "ADIR", "not a regular file"},
      {empty, "holds no site keys"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(LoadSiteKeys(c.path, error)) << c.path;
    // These faults concern the whole file, so the path is followed directly by a colon, with no
    // line number.
    EXPECT_EQ(error.rfind(c.path + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

TEST(SiteKeysTest, LoadingTheTableReplacesItOnlyOnSuccess) {
  KeyFileDirectory dir;
  SiteKeys table;
  std::string good = dir.Write("GOOD.CFG", "SITE3=77\r\n");
  // Site 3 is repeated with 78, so a key of 78 after the failed load would mean that the refused
  // table had leaked into the caller's.
  std::string bad = dir.Write("BAD.CFG", "SITE3=77\r\nSITE3=78\r\n");
  std::string error;
  ASSERT_TRUE(LoadSiteKeyTable(good, error, table));
  EXPECT_EQ(table.Key(3), 77);
  EXPECT_FALSE(LoadSiteKeyTable(bad, error, table));
  EXPECT_EQ(table.Key(3), 77);
  EXPECT_TRUE(table.Has(3));
}

TEST(SiteKeysTest, PathFromEnvironmentOrDirectory) {
  // Cleared first, so a value set in the environment of the test run can't decide the result.
  unsetenv("TAVO_SITEKEYS");
  struct Case {
    std::string directory, path;
  } cases[] = {{"", "SITEKEYS.CFG"},
               {"/opt/tavo/", "/opt/tavo/SITEKEYS.CFG"},
               {"C:\\TAVO\\", "C:\\TAVO\\SITEKEYS.CFG"},
               {"/opt/tavo", "/opt/tavo\\SITEKEYS.CFG"}};
  // A directory ending in either kind of slash is joined as it stands; one without gets a
  // backslash, and an empty one yields the bare file name.
  for (const Case& c : cases) EXPECT_EQ(SiteKeyPath(c.directory), c.path) << c.directory;
  // The variable holds a complete path and wins over the directory argument. Set but empty, as
  // below, it counts as not set.
  setenv("TAVO_SITEKEYS", "/etc/tavo/keys.cfg", 1);
  EXPECT_EQ(SiteKeyPath("/opt/tavo/"), "/etc/tavo/keys.cfg");
  setenv("TAVO_SITEKEYS", "", 1);
  EXPECT_EQ(SiteKeyPath(""), "SITEKEYS.CFG");
  unsetenv("TAVO_SITEKEYS");
}

}  // namespace
}  // namespace kit

namespace kit {
namespace {

// The signer's key as tavokeys writes it; any 32 bytes will do here.
std::string SignerText(std::uint8_t fill) {
  // 32 bytes encode to 44 characters, the last of them one "=" of padding; the malformed cases
  // further down are cut from that shape.
  platform::PublicKey key{};
  key.fill(fill);
  return platform::ToBase64(key);
}

TEST(SiteKeysTest, ReadsOneSignerLineBesideTheSites) {
  KeyFileDirectory dir;
  std::string error;
  const std::optional<SiteKeys> without =
      LoadSiteKeys(dir.Write("PLAIN.CFG", "SITE3=5\r\n"), error);
  ASSERT_TRUE(without) << error;
  EXPECT_FALSE(without->signer);
  // The second form shows that the name may be in lower case and that spaces around the name and
  // value are ignored.
  for (const std::string& line :
       {"SIGNER=" + SignerText(7), "  signer = " + SignerText(7) + "  "}) {
    const std::optional<SiteKeys> keys =
        LoadSiteKeys(dir.Write("SITEKEYS.CFG", "SITE3=5\r\n" + line + "\r\nSITE4=6\r\n"), error);
    ASSERT_TRUE(keys) << error;
    ASSERT_TRUE(keys->signer) << line;
    platform::PublicKey expected{};
    expected.fill(7);
    EXPECT_EQ(*keys->signer, expected);
    EXPECT_TRUE(keys->Has(3) && keys->Has(4));
  }
}

// The malformed values are a key one character short (43), a key with text after its padding, and
// one of the right length with a bad ending. In the last, 43 characters carry 258 bits for 256
// bits of key, so two are spare; "B" is 000001 and sets one of them, which a strict decoder
// refuses. SIGNERS gets the general message because the name must match exactly.
TEST(SiteKeysTest, RefusesAMalformedOrSecondSignerLineNamingItsLine) {
  struct Case {
    std::string lines;
    std::string says;
  } cases[] = {
      {"SIGNER=", "line 2: malformed SIGNER line; write SIGNER=<base64 public key>"},
      {"SIGNER=" + SignerText(1).substr(1), "line 2: malformed SIGNER line"},
      {"SIGNER=" + SignerText(1) + "AAAA", "line 2: malformed SIGNER line"},
      {"SIGNER=" + SignerText(1).substr(0, 42) + "B=", "line 2: malformed SIGNER line"},
      {"SIGNER=" + SignerText(1) + "\r\nSIGNER=" + SignerText(2),
       "line 3: SIGNER appears twice (first on line 2)"},
      {"SIGNERS=" + SignerText(1), "line 2: malformed line"},
  };
  KeyFileDirectory dir;
  for (const Case& c : cases) {
    const std::string path = dir.Write("SITEKEYS.CFG", "SITE1=5\r\n" + c.lines + "\r\n");
    std::string error;
    EXPECT_FALSE(LoadSiteKeys(path, error)) << c.lines;
    EXPECT_EQ(error.rfind(path + " " + c.says, 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

}  // namespace
}  // namespace kit
