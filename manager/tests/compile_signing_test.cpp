// The signed compile: USERS.SIG beside USERS.TVO with a signing key, nothing
// new without one, a refused key refusing the compile, and a compile killed
// at any step leaving no pair a site would take that is not the last one.

#include "manager/compile_signing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "formats/compiled_file.h"
#include "formats/signature_file.h"
#include "kit/signing_key.h"
#include "manager/compile_database.h"
#include "manager/manager_state.h"
#include "manager/user_database.h"
#include "manager_fixture.h"
#include "platform/record_file.h"
#include "platform/signature.h"
#include "test-support/unusual_files.h"

namespace manager {
namespace {

namespace fs = std::filesystem;
using formats::kCompiledFileName;
using formats::kSignatureFileName;
using testing::MakeDatabase;
using testing::ReadBytes;
using testing::StoredUser;

const std::string kProgram = std::string(TAVO_BIN_DIR) + "/tavomgr";

// A key file as tavokeys writes it, mode 600 unless asked otherwise.
platform::PublicKey WriteSigningKey(const std::string& path, unsigned mode = 0600) {
  const std::optional<platform::KeyPair> pair = platform::NewKeyPair();
  EXPECT_TRUE(pair);
  testsupport::WriteFileBytes(path, kit::SigningKeyText(pair->secretKey));
  fs::permissions(path, static_cast<fs::perms>(mode));
  return pair->publicKey;
}

// Whether the pair in the current directory is one a site with `key`
// accepts (size and signature; the sequence is the site's own matter).
std::optional<formats::SignatureFile> AcceptedPair(const platform::PublicKey& key) {
  formats::SignatureFile signature;
  if (formats::ReadSignatureFile(kSignatureFileName, signature) != formats::SignatureRead::kRead) {
    return std::nullopt;
  }
  platform::RecordFile compiled;
  compiled.Assign(kCompiledFileName);
  if (!compiled.Reset(1, platform::FileAccess::kReadOnly)) return std::nullopt;
  if (!formats::VerifyCompiledFile(compiled, signature, key)) return std::nullopt;
  return signature;
}

class CompileSigningTest : public testing::ManagerTest {
 protected:
  void SetUp() override {
    testing::ManagerTest::SetUp();
    unsetenv("TAVO_SIGNING_KEY");
  }
  void TearDown() override {
    unsetenv("TAVO_SIGNING_KEY");
    testing::ManagerTest::TearDown();
  }
};

TEST_F(CompileSigningTest, WithoutAKeyNothingButUsersTvoIsWritten) {
  MakeDatabase({StoredUser("Ann"), StoredUser("Bob")});
  EXPECT_EQ(CompileDatabase(false), "");
  EXPECT_TRUE(testing::Exists(kCompiledFileName));
  EXPECT_FALSE(fs::exists(kSignatureFileName));
}

TEST_F(CompileSigningTest, KeyBesideTheDatabaseSignsEveryCompileUnderAGrowingSequence) {
  const platform::PublicKey key = WriteSigningKey(kit::kSigningKeyFileName);
  MakeDatabase({StoredUser("Ann"), StoredUser("Bob")});
  ASSERT_EQ(CompileDatabase(false), "");
  const std::optional<formats::SignatureFile> first = AcceptedPair(key);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->compiledSize, static_cast<std::int64_t>(ReadBytes(kCompiledFileName).size()));
  EXPECT_GE(first->sequence, 1'700'000'000);  // seconds since 1970, after 2023

  // Twice in one second still grows.
  ASSERT_EQ(CompileDatabase(false), "");
  const std::optional<formats::SignatureFile> second = AcceptedPair(key);
  ASSERT_TRUE(second);
  EXPECT_GT(second->sequence, first->sequence);
  // Compiled files and their signature files stay readable by the sites.
  struct stat st {};
  ASSERT_EQ(stat(kSignatureFileName, &st), 0);
  EXPECT_NE(st.st_mode & 0044, 0u);
  EXPECT_FALSE(fs::exists(kSignatureTempName));
}

// Several blocks of packets, hashed by turns beside the writes, names of
// every length among them: the signature still covers the file as it lies.
TEST_F(CompileSigningTest, ALargeDatabaseIsSignedAsItLiesOnTheDisk) {
  const platform::PublicKey key = WriteSigningKey(kit::kSigningKeyFileName);
  std::vector<formats::UserRecord> users;
  users.reserve(40000);
  for (int i = 0; i < 40000; ++i) {
    users.push_back(StoredUser("U" + std::to_string(100000 + i) + std::string(i % 30, 'x')));
  }
  MakeDatabase(users);
  ASSERT_EQ(CompileDatabase(false), "");
  const std::optional<formats::SignatureFile> pair = AcceptedPair(key);
  ASSERT_TRUE(pair);
  EXPECT_EQ(pair->compiledSize, static_cast<std::int64_t>(ReadBytes(kCompiledFileName).size()));
}

TEST_F(CompileSigningTest, KeyNamedByTheEnvironmentSigns) {
  fs::create_directory("keys");
  const platform::PublicKey key = WriteSigningKey("keys/NETWORK.KEY");
  setenv("TAVO_SIGNING_KEY", "keys/NETWORK.KEY", 1);
  MakeDatabase({StoredUser("Ann")});
  ASSERT_EQ(CompileDatabase(false), "");
  EXPECT_TRUE(AcceptedPair(key));
}

// A key that is there but cannot be used is never a reason to send the
// sites an unsigned file: the old pair stays as it was.
TEST_F(CompileSigningTest, RefusedKeyRefusesTheCompileAndWritesNothing) {
  struct Case {
    const char* what;
    std::function<void()> spoil;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"readable by others", [] { fs::permissions(kit::kSigningKeyFileName, fs::perms(0644)); },
       "chmod 600"},
      {"damaged",
       [] {
         testsupport::WriteFileBytes(kit::kSigningKeyFileName, "TAVOSIGN=AAAA\r\n");
         fs::permissions(kit::kSigningKeyFileName, fs::perms(0600));
       },
       "damaged signing key"},
      {"a directory",
       [] {
         fs::remove(kit::kSigningKeyFileName);
         fs::create_directory(kit::kSigningKeyFileName);
       },
       "not a regular file"},
      {"named but missing", [] { setenv("TAVO_SIGNING_KEY", "NOWHERE.KEY", 1); }, "not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(kit::kSigningKeyFileName);
    unsetenv("TAVO_SIGNING_KEY");
    WriteSigningKey(kit::kSigningKeyFileName);
    MakeDatabase({StoredUser("Ann")});
    ASSERT_EQ(CompileDatabase(false), "");
    const std::vector<std::uint8_t> tvo = ReadBytes(kCompiledFileName);
    const std::vector<std::uint8_t> sig = ReadBytes(kSignatureFileName);
    c.spoil();
    MakeDatabase({StoredUser("Ann"), StoredUser("Bob")});
    const std::string refusal = CompileDatabase(false);
    EXPECT_NE(refusal.find(c.line), std::string::npos) << refusal;
    EXPECT_EQ(refusal.find('\n'), std::string::npos);
    EXPECT_EQ(ReadBytes(kCompiledFileName), tvo);
    EXPECT_EQ(ReadBytes(kSignatureFileName), sig);
    UserFile.Close();
  }
}

TEST(TavomgrSignedBatch, RefusedKeyIsOneLineAfterTheFirstAndExitOne) {
  testing::TempDirectory dir;
  testing::WriteBytes("USERS.TDB", testing::RecordBytes({StoredUser("Ann")}));
  WriteSigningKey(kit::kSigningKeyFileName, 0640);
  const testsupport::ShellOutcome run =
      testsupport::Shell("env -u TAVO_SIGNING_KEY " + testsupport::ShellQuoted(kProgram) + " /C");
  EXPECT_EQ(run.output,
            "Compiling File...\nERROR: USERS.TVO was not compiled: TAVOSIGN.KEY: readable or "
            "writable by group or others; run chmod 600 TAVOSIGN.KEY\n");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_FALSE(fs::exists(kCompiledFileName));
}

// The count packet of the compiled file in the current directory.
std::string CountOfCompiledFile() {
  platform::RecordFile file;
  file.Assign(kCompiledFileName);
  if (!file.Reset(1, platform::FileAccess::kReadOnly)) return {};
  formats::PacketReader packets(file);
  for (int i = 0; i < 3; ++i) packets.Next(0, {});
  return std::string(packets.Text(1));
}

// tavomgr /C ended at each system call that changes a file in turn, from
// the first pair of two users on to a database of three: at every point the
// pair a site would take is the old one, byte for byte, or the new one.
TEST(TavomgrSignedBatch, KilledAtEveryWriteLeavesTheOldPairTheNewPairOrOneRefused) {
  testing::TempDirectory dir;
  const platform::PublicKey key = WriteSigningKey(kit::kSigningKeyFileName);
  const std::string compile =
      "env -u TAVO_SIGNING_KEY " + testsupport::ShellQuoted(kProgram) + " /C";
  testing::WriteBytes("USERS.TDB", testing::RecordBytes({StoredUser("Ann"), StoredUser("Bob")}));
  ASSERT_EQ(testsupport::Shell(compile).exitCode, 0);
  const std::vector<std::uint8_t> oldTvo = ReadBytes(kCompiledFileName);
  const std::vector<std::uint8_t> oldSig = ReadBytes(kSignatureFileName);
  const std::optional<formats::SignatureFile> old = AcceptedPair(key);
  ASSERT_TRUE(old);
  testing::WriteBytes(
      "USERS.TDB", testing::RecordBytes({StoredUser("Ann"), StoredUser("Bob"), StoredUser("Cid")}));
  int oldSeen = 0, refusedSeen = 0, newSeen = 0;
  for (int n = 1;; ++n) {
    ASSERT_LT(n, 200) << "the compile never ran to its end";
    SCOPED_TRACE("ended at write " + std::to_string(n));
    testing::WriteBytes(kCompiledFileName, oldTvo);
    testing::WriteBytes(kSignatureFileName, oldSig);
    const int code =
        testsupport::Shell("TAVO_EXIT_AT_WRITE=" + std::to_string(n) + " " + compile).exitCode;
    const std::optional<formats::SignatureFile> accepted = AcceptedPair(key);
    if (code == 0) {
      ASSERT_TRUE(accepted);
      EXPECT_EQ(CountOfCompiledFile(), "3");
      EXPECT_GT(accepted->sequence, old->sequence);
      break;
    }
    ASSERT_EQ(code, platform::kExitAtWriteStatus);
    if (!accepted) {
      ++refusedSeen;
    } else if (CountOfCompiledFile() == "3") {
      EXPECT_GT(accepted->sequence, old->sequence);
      ++newSeen;
    } else {
      EXPECT_EQ(ReadBytes(kCompiledFileName), oldTvo);
      EXPECT_EQ(ReadBytes(kSignatureFileName), oldSig);
      ++oldSeen;
    }
  }
  // The window between the two renames was hit, and the steps on either side.
  EXPECT_GT(oldSeen, 0);
  EXPECT_GT(refusedSeen, 0);
  EXPECT_GT(newSeen, 0);
}

}  // namespace
}  // namespace manager
