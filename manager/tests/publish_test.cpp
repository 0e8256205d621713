// tavomgr publish and /C --publish, with the built programs: the published
// directory holds the pair just compiled and the compiled file before it,
// nothing older and no temporary file; every refusal is one line that
// leaves the directory as it was.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "formats/signature_file.h"
#include "formats/user_record.h"
#include "test-support/temp_directory.h"
#include "test-support/unusual_files.h"

namespace manager {
namespace {

namespace fs = std::filesystem;
using testsupport::ShellOutcome;
using testsupport::ShellQuoted;

// Runs tavokeys and tavomgr through the shell in an admin directory and compares the directory
// published to, by names and bytes, with what is expected. The steps share their state through
// files: SetUp makes the keys, Compile writes USERS.TDB and has USERS.TVO and USERS.SIG made from
// it, and a publish takes that pair. The order therefore has to be keys, compile, publish.
std::string ReadAll(const fs::path& file) {
  return testsupport::ReadFileBytes(file.string());
}

// Every name of `dir` and its bytes.
std::map<std::string, std::string> Contents(const fs::path& dir) {
  std::map<std::string, std::string> contents;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    // A directory has no bytes to read, so a fixed mark stands for it.
    contents[entry.path().filename().string()] =
        entry.is_directory() ? std::string("(directory)") : ReadAll(entry.path());
  }
  return contents;
}

class PublishTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Admin());
    fs::create_directories(Served());
    ASSERT_EQ(Run("tavokeys", "new SITEKEYS.CFG").exitCode, 0);
    ASSERT_EQ(Run("tavokeys", "signing-key new TAVOSIGN.KEY").exitCode, 0);
  }
  fs::path Admin() const { return fs::path(dir_.Path()) / "admin"; }
  fs::path Served() const { return fs::path(dir_.Path()) / "www"; }

  ShellOutcome Run(const char* program, const std::string& arguments) const {
    // Without the two variables, keys set up on the machine cannot replace those of the admin
    // directory. The arguments go in unquoted so that callers can add redirections; paths must be
    // quoted beforehand.
    return testsupport::Shell(
        "cd " + ShellQuoted(Admin().string()) + " && env -u TAVO_SIGNING_KEY -u TAVO_SITEKEYS " +
        ShellQuoted(std::string(TAVO_BIN_DIR) + "/" + program) + " " + arguments);
  }
  void Compile(int users) const {
    std::string database;
    // Names and keys follow n, so another number of users gives another database: Compile(2)
    // stores User A and User B.
    for (int n = 0; n < users; ++n) {
      formats::UserRecord record;
      record.SetName("User " + std::string(1, static_cast<char>('A' + n)));
      record.EncodeKey(1234567 + n);
      record.SetSecurity(30);
      record.SetAttribute(1);
      database.append(reinterpret_cast<const char*>(record.bytes().data()), record.bytes().size());
    }
    testsupport::WriteFileBytes((Admin() / "USERS.TDB").string(), database);
    const ShellOutcome run = Run("tavomgr", "/C");
    // A failed ASSERT leaves only this method; the calling test goes on.
    ASSERT_EQ(run.exitCode, 0) << run.output;
  }
  std::int64_t Sequence() const {
    return formats::ParseSignatureFile(ReadAll(Admin() / "USERS.SIG"))
        .value_or(formats::SignatureFile{})
        .sequence;
  }
  std::string PublishTo(const fs::path& dir) const {
    return "publish " + ShellQuoted(dir.string());
  }

  testsupport::TempDirectory dir_;
};

TEST_F(PublishTest, KeepsThePreviousCompiledFileAndRemovesOlderOnes) {
  std::vector<std::int64_t> sequences;
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    Compile(round + 1);
    sequences.push_back(Sequence());
    // The verb, or the compile and publish in one step, alike.
    const ShellOutcome run = round % 2 == 0
                                 ? Run("tavomgr", PublishTo(Served()))
                                 : Run("tavomgr", "/C --publish " + ShellQuoted(Served().string()));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // /C --publish compiles once more, so the sequence read after Compile belongs to a pair that
    // was never published.
    if (round % 2 == 1) sequences.back() = Sequence();
    std::map<std::string, std::string> expected = {
        {"USERS.SIG", ReadAll(Admin() / "USERS.SIG")},
        {formats::PublishedCompiledName(sequences.back()), ReadAll(Admin() / "USERS.TVO")}};
    const std::map<std::string, std::string> served = Contents(Served());
    // The admin copy has been compiled over since, so the previous file's bytes come from the
    // served directory and its presence is what is asserted. Round 2 expects USERS.SIG and the
    // files of rounds 2 and 1, with that of round 0 gone.
    if (round > 0) {
      const std::string previous = formats::PublishedCompiledName(sequences[round - 1]);
      ASSERT_TRUE(served.contains(previous)) << previous;
      expected[previous] = served.at(previous);
    }
    EXPECT_EQ(served, expected);
  }
}

TEST_F(PublishTest, RefusalsLeaveTheDirectoryAsItWas) {
  Compile(2);
  ASSERT_EQ(Run("tavomgr", PublishTo(Served())).exitCode, 0);
  // Left unpublished, this pair differs from the served one, so a publish that went through would
  // show in the directory.
  Compile(3);
  const std::string tvo = ReadAll(Admin() / "USERS.TVO");
  const std::string sig = ReadAll(Admin() / "USERS.SIG");
  struct Case {
    const char* what;
    std::function<void()> spoil;
    fs::path into;
    const char* line;
  };
  const fs::path notADirectory = fs::path(dir_.Path()) / "file";
  testsupport::WriteFileBytes(notADirectory.string(), "x");
  std::vector<Case> cases = {
      {"no signing key", [&] { fs::remove(Admin() / "TAVOSIGN.KEY"); }, Served(),
       "there is no signing key"},
      {"no USERS.SIG", [&] { fs::remove(Admin() / "USERS.SIG"); }, Served(),
       "USERS.SIG is missing"},
      {"a changed byte of USERS.TVO",
       [&] {
         std::string changed = tvo;
         changed[changed.size() / 2] ^= 0x01;
         testsupport::WriteFileBytes((Admin() / "USERS.TVO").string(), changed);
       },
       Served(), "USERS.SIG does not sign this USERS.TVO"},
      {"USERS.TVO cut",
       [&] { testsupport::WriteFileBytes((Admin() / "USERS.TVO").string(), tvo.substr(0, 20)); },
       Served(), "USERS.SIG does not sign this USERS.TVO"},
      {"a file for the directory", [] {}, notADirectory, "is not a directory"},
      // What no write gets past, even as root.
      {"a directory in the way of the temporary file",
       [&] { fs::create_directory(Served() / "~USERS.TVO"); }, Served(), "cannot write to"},
  };
  // Permissions do not stop root.
  if (geteuid() != 0) {
    cases.push_back(
        {"a directory it cannot write",
         [&] { fs::permissions(Served(), fs::perms::owner_read | fs::perms::owner_exec); },
         Served(), "cannot write to"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Taken before the spoiling, which may itself add ~USERS.TVO to the directory.
    const std::map<std::string, std::string> before = Contents(Served());
    const std::string key = ReadAll(Admin() / "TAVOSIGN.KEY");
    c.spoil();
    const ShellOutcome run = Run("tavomgr", PublishTo(c.into) + " 2>&1");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find(c.line), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << run.output;
    // Rights and planted directory are the case's own doing, so they are undone before the
    // comparison.
    fs::permissions(Served(), fs::perms::owner_all);
    fs::remove(Served() / "~USERS.TVO");
    EXPECT_EQ(Contents(Served()), before);
    // Key and pair go back after each case, so that the next one meets only its own obstacle.
    testsupport::WriteFileBytes((Admin() / "TAVOSIGN.KEY").string(), key);
    fs::permissions(Admin() / "TAVOSIGN.KEY", fs::perms::owner_read | fs::perms::owner_write);
    testsupport::WriteFileBytes((Admin() / "USERS.TVO").string(), tvo);
    testsupport::WriteFileBytes((Admin() / "USERS.SIG").string(), sig);
  }
  // The same publish now succeeds, so the refusals came from what was spoiled.
  EXPECT_EQ(Run("tavomgr", PublishTo(Served())).exitCode, 0);
}

TEST_F(PublishTest, UsageErrors) {
  // The first and last lack the directory, the second lacks /C. Exit code 2 tells a wrong call
  // from a refused publish, which gives 1.
  for (const char* arguments : {"publish", "--publish www", "/C --publish"}) {
    const ShellOutcome run = Run("tavomgr", std::string(arguments) + " 2>&1 </dev/null");
    EXPECT_EQ(run.exitCode, 2) << arguments << run.output;
  }
}

}  // namespace
}  // namespace manager
