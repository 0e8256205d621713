/*
 * Finds, checks and reads the key that signs compiled files, and composes the text of a new key
 * file. LoadSigningKey first has the process kept out of core dumps, then lets CheckFile judge the
 * file, and only then opens it for ReadKeyLine to decode. A step that fails sets the error and
 * ends the load. SigningWanted and SigningKeyPath treat the environment variable alike, so they
 * agree on which file is meant.
 */
#include "kit/signing_key.h"

#include "kit/refusal.h"
#include "kit/secret_file.h"
#include "platform/io_error.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "platform/text_file.h"

namespace kit {

namespace {

constexpr char kKeyName[] = "TAVOSIGN=";
constexpr char kRemake[] =
    "make a new one with \"tavokeys signing-key new\" and hand its SIGNER line to every site";

bool CheckFile(const std::string& path, std::string& error) {
  std::string problem;
  switch (CheckSecretFile(path, "point TAVO_SIGNING_KEY at the signing key itself", problem)) {
    case SecretFileCheck::kUsable:
      return true;
    case SecretFileCheck::kMissing:
      error = Refusal(path, 0, "signing key not found; set TAVO_SIGNING_KEY to its path").Said();
      return false;
    case SecretFileCheck::kRefused:
      error = Refusal(path, 0, problem).Said();
      return false;
  }
  return false;
}

// The one key line of the file; false, with the refusal, on anything else.
bool ReadKeyLine(platform::TextFile& file, const std::string& path, platform::SecretKey& key,
                 std::string& error) {
  std::string text;
  // keyOn is the line that gave the key; lines count from 1, so 0 means none yet.
  int number = 0, keyOn = 0;
  while (file.ReadLine(text)) {
    ++number;
    const std::string_view content = Trim(text);
    if (content.empty() || content.front() == ';') continue;
    if (keyOn != 0) {
      error = Refusal(path, number, "more than the one key line; " + std::string(kRemake)).Said();
      return false;
    }
    // A cut line is refused before it is decoded. sizeof counts the closing NUL, so the 9
    // characters of the name and "=" are skipped.
    if (file.LastLineCut() || !content.starts_with(kKeyName) ||
        !platform::FromBase64(content.substr(sizeof kKeyName - 1), key) ||
        !platform::SecretKeyIsWhole(key)) {
      error = Refusal(path, number, "damaged signing key; " + std::string(kRemake)).Said();
      return false;
    }
    // Reading goes on to the end of the file, so that a second key line or stray text after the
    // key is refused too.
    keyOn = number;
  }
  if (keyOn == 0) {
    error = Refusal(path, 0, "holds no signing key; " + std::string(kRemake)).Said();
    return false;
  }
  return true;
}

}  // namespace

std::string SigningKeyPath() {
  std::optional<std::string> chosen = platform::GetEnv("TAVO_SIGNING_KEY");
  if (chosen && !chosen->empty()) return *chosen;
  return kSigningKeyFileName;
}

bool SigningWanted() {
  std::optional<std::string> chosen = platform::GetEnv("TAVO_SIGNING_KEY");
  // An empty variable counts as not set, as in SigningKeyPath.
  if (chosen && !chosen->empty()) return true;
  return platform::GetEntryKind(kSigningKeyFileName) != platform::EntryKind::kNone;
}

std::optional<platform::SecretKey> LoadSigningKey(const std::string& path, std::string& error) {
  error.clear();
  if (!platform::KeepMemoryPrivate()) {
    error = Refusal(path, 0,
                    "not read: the system refused to keep it out of core dumps; allow prctl "
                    "and setrlimit for this program")
                .Said();
    return std::nullopt;
  }
  if (!CheckFile(path, error)) return std::nullopt;
  platform::TextFile file;
  file.Assign(path);
  try {
    if (!file.Reset()) {
      error = Refusal(path, 0, "cannot be read; make it readable by its owner (chmod 600)").Said();
      return std::nullopt;
    }
    platform::SecretKey key{};
    if (!ReadKeyLine(file, path, key, error)) {
      // The key may already be decoded when a later line refuses the file, so it is wiped here.
      platform::WipeSecret(key);
      return std::nullopt;
    }
    return key;
  } catch (const platform::IoError& e) {
    error = ReadFailure(path, e.Code());
    return std::nullopt;
  }
}

std::string SigningKeyText(const platform::SecretKey& secret) {
  // The two lines of explanation start with ";", so ReadKeyLine skips them and finds one key line.
  return "; TAVO signing key of the network's administrator. Keep it secret: readable by its\r\n"
         "; owner only. Whoever holds it can sign compiled files every site accepts.\r\n" +
         std::string(kKeyName) + platform::ToBase64(secret) + "\r\n";
}

}  // namespace kit
