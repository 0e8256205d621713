/*
 * Writes signing key files with chosen contents and modes and checks that LoadSigningKey returns
 * the exact key or refuses with a one-line error that starts with the path. The last test covers
 * the step before loading, where SigningWanted and SigningKeyPath decide from the environment and
 * the current directory whether a key is to be used and which one.
 */
#include "kit/signing_key.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "kit/tests/key_file_fixture.h"
#include "test-support/unusual_files.h"

namespace kit {
namespace {

using testing::KeyFileDirectory;

platform::SecretKey NewSecret() {
  std::optional<platform::KeyPair> pair = platform::NewKeyPair();
  EXPECT_TRUE(pair);
  return pair->secretKey;
}

TEST(SigningKeyTest, ReadsTheKeyTavokeysWrites) {
  KeyFileDirectory dir;
  const platform::SecretKey secret = NewSecret();
  std::string error;
  const std::optional<platform::SecretKey> key =
      LoadSigningKey(dir.Write("TAVOSIGN.KEY", SigningKeyText(secret)), error);
  ASSERT_TRUE(key) << error;
  EXPECT_EQ(*key, secret);
}

// Each refusal names the file (and the line) and never a byte of the key.
TEST(SigningKeyTest, RefusesKeyFilesThatAreNotWholeOrNotPrivate) {
  const platform::SecretKey secret = NewSecret();
  const std::string text = platform::ToBase64(secret);
  // The changed key still has the right length and is still valid base64, so only a comparison of
  // its public half with the seed can refuse it.
  platform::SecretKey halves = secret;
  halves[40] ^= 1;  // the public half no longer the seed's
  struct Case {
    std::string content;
    unsigned mode;
    std::string says;
  } cases[] = {
      {SigningKeyText(secret), 0640, ": readable or writable by group or others; run chmod 600"},
      {SigningKeyText(secret), 0604, ": readable or writable by group or others"},
      {"; nothing\r\n", 0600, ": holds no signing key"},
      {"TAVOSIGN=" + text.substr(4) + "\r\n", 0600, " line 1: damaged signing key"},
      {"TAVOSIGN=" + platform::ToBase64(halves) + "\r\n", 0600, " line 1: damaged signing key"},
      {"KEY=" + text + "\r\n", 0600, " line 1: damaged signing key"},
      {SigningKeyText(secret) + "TAVOSIGN=" + text + "\r\n", 0600,
       " line 4: more than the one key line"},
  };
  KeyFileDirectory dir;
  for (const Case& c : cases) {
    const std::string path = dir.Write("TAVOSIGN.KEY", c.content, c.mode);
    std::string error;
    EXPECT_FALSE(LoadSigningKey(path, error)) << c.says;
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(error.rfind(path + c.says, 0), 0u) << error;
    EXPECT_EQ(error.find(text.substr(0, 12)), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

TEST(SigningKeyTest, WhatIsNoFileIsRefusedAtOnce) {
  KeyFileDirectory dir;
  // Opening a FIFO for reading normally waits for a writer, so a loader that opened it the plain
  // way would hang here.
  for (testsupport::SpecialFile kind :
       {testsupport::SpecialFile::kFifo, testsupport::SpecialFile::kDirectory,
        testsupport::SpecialFile::kDevice}) {
    const std::string path = dir / ("KEY-" + testsupport::SpecialFileName(kind));
    // Not every kind can be made everywhere; a device node usually needs root. Such a kind is
    // passed over and the others are still tested.
    if (!testsupport::MakeSpecialFile(path, kind)) continue;
    std::string error;
    EXPECT_FALSE(LoadSigningKey(path, error));
    EXPECT_EQ(error,
              path + ": not a regular file; point TAVO_SIGNING_KEY at the signing key itself");
  }
  std::string error;
  EXPECT_FALSE(LoadSigningKey(dir / "NONE.KEY", error));
  // The message is joined onto the file name within the last path component, which gives the same
  // string as the path followed by the message.
  EXPECT_EQ(error.rfind(dir / "NONE.KEY: signing key not found", 0), 0u) << error;
}

TEST(SigningKeyTest, SigningIsWantedWhenTheKeyIsThereOrNamed) {
  // The default key path is relative, so both answers depend on the current directory. This has to
  // be in place before the first question is asked.
  testsupport::WorkingDirectory here;
  unsetenv("TAVO_SIGNING_KEY");
  EXPECT_FALSE(SigningWanted());
  EXPECT_EQ(SigningKeyPath(), "TAVOSIGN.KEY");
  // Naming a key is enough: the file named here need not exist for signing to be wanted. A missing
  // one is then an error when loading, not a silently unsigned result.
  setenv("TAVO_SIGNING_KEY", "/somewhere/NET.KEY", 1);
  EXPECT_TRUE(SigningWanted());
  EXPECT_EQ(SigningKeyPath(), "/somewhere/NET.KEY");
  unsetenv("TAVO_SIGNING_KEY");
  testsupport::WriteFileBytes("TAVOSIGN.KEY", "");
  EXPECT_TRUE(SigningWanted()) << "a key the rules refuse still asks for a signed compile";
}

}  // namespace
}  // namespace kit
