#include "tools/tavokeys_signing.h"

#include <optional>
#include <vector>

#include "kit/refusal.h"
#include "kit/signing_key.h"
#include "kit/site_keys.h"
#include "platform/io_error.h"
#include "platform/paths.h"
#include "platform/record_file.h"
#include "platform/system.h"
#include "platform/text_file.h"
#include "tools/tavokeys_output.h"

namespace tavokeys {

namespace {

constexpr char kTableTempName[] = "~SITEKEY.TMP";

struct TableBytes {
  std::vector<std::uint8_t> bytes;
  platform::FileIdentity identity;
};

// The table as it lies, every byte, and what tells it from a table that
// someone writes meanwhile.
TableBytes ReadTable(const std::string& path) {
  platform::RecordFile file;
  file.Assign(path);
  if (!file.Reset(1, platform::FileAccess::kReadOnly)) {
    throw platform::IoError(platform::kFileNotFound, path);
  }
  TableBytes table;
  table.bytes.resize(static_cast<std::size_t>(file.ByteSize()));
  file.ReadBlock(table.bytes);
  table.identity = file.Identity();
  file.Close();
  return table;
}

std::string TempBeside(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + kTableTempName;
}

// The table with the SIGNER line at its end, put in place of the old one
// only while it is still the table read; false when it was not.
bool AddSignerLine(const std::string& path, const platform::PublicKey& key) {
  TableBytes table = ReadTable(path);
  if (!table.bytes.empty() && table.bytes.back() != '\n') {
    table.bytes.push_back('\r');
    table.bytes.push_back('\n');
  }
  const std::string line = SignerLine(key) + "\r\n";
  table.bytes.insert(table.bytes.end(), line.begin(), line.end());
  platform::FileReplacement replacement(TempBeside(path), path, 1);
  replacement.File().WriteBlock(table.bytes);
  return replacement.CommitOver(table.identity);
}

// The secret key in a new file of its own; false, with nothing left, when
// the name is taken or the file could not be written whole.
int WriteKeyFile(const std::string& keyPath, const platform::SecretKey& secret) {
  platform::TextFile file;
  file.Assign(keyPath);
  if (!file.CreateNew(platform::kPrivateFileMode)) {
    if (platform::GetEntryKind(keyPath) != platform::EntryKind::kNone) {
      throw kit::Refusal(keyPath +
                         " exists; a signing key is never overwritten, choose another name");
    }
    throw kit::Refusal("cannot create " + keyPath +
                       "; check that its directory exists and is writable");
  }
  try {
    std::string text = kit::SigningKeyText(secret);
    file.Write(text);
    platform::WipeSecret(
        std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(text.data()), text.size()));
    file.Close();
  } catch (const platform::IoError& e) {
    try {
      file.Close();
    } catch (const platform::IoError&) {
    }
    EraseQuietly(keyPath);
    throw kit::Refusal(keyPath + " could not be written (" +
                       platform::DosErrorDescription(e.Code()) + "); no signing key made");
  }
  return 0;
}

// The table must be one the programs read, and have no signer yet: a second
// key would leave every site that holds the first refusing the compiles.
int CheckTable(const std::string& tablePath) {
  std::string error;
  std::optional<kit::SiteKeys> keys = kit::LoadSiteKeys(tablePath, error);
  if (!keys) throw kit::Refusal(error + "; no signing key made");
  if (keys->signer) {
    throw kit::Refusal(tablePath +
                       " has a SIGNER line already; a network has one signing key. To change it, "
                       "remove that line, make the new key and hand the new line to every site");
  }
  return 0;
}

int AddToTable(const std::string& keyPath, const std::string& tablePath,
               const platform::PublicKey& key) {
  try {
    if (AddSignerLine(tablePath, key)) return 0;
    EraseQuietly(keyPath);
    throw kit::Refusal(tablePath +
                       " changed while the key was made; nothing changed, run it again");
  } catch (const platform::IoError& e) {
    // A key whose line the table lacks signs files no site can check.
    EraseQuietly(keyPath);
    throw kit::Refusal(tablePath + " could not be replaced (" +
                       platform::DosErrorDescription(e.Code()) + "); no signing key made");
  }
}

}  // namespace

std::string SignerLine(const platform::PublicKey& key) {
  return "SIGNER=" + platform::ToBase64(key);
}

int NewSigningKey(const std::string& keyPath, const std::string& tablePath) {
  if (!platform::KeepMemoryPrivate()) {
    throw kit::Refusal("the system refused to keep the key out of core dumps; no signing key made");
  }
  if (int refused = CheckTable(tablePath); refused != 0) return refused;
  if (platform::GetEntryKind(keyPath) != platform::EntryKind::kNone) {
    throw kit::Refusal(keyPath +
                       " exists; a signing key is never overwritten, choose another name");
  }
  std::optional<platform::KeyPair> pair = platform::NewKeyPair();
  if (!pair) throw kit::Refusal("the signature library could not start; no signing key made");
  int written = WriteKeyFile(keyPath, pair->secretKey);
  platform::WipeSecret(pair->secretKey);
  if (written != 0) return written;
  // The key first: a run cut short leaves a key without its line, which no
  // site trusts yet, rather than a line whose key is lost.
  if (int refused = AddToTable(keyPath, tablePath, pair->publicKey); refused != 0) return refused;
  std::string reason;
  if (!Print("tavokeys: signing key written to " + keyPath +
                 " (readable by its owner only); its SIGNER line added to " + tablePath +
                 ", handed to each site by tavokeys extract\n",
             reason)) {
    throw kit::Refusal("cannot write to standard output (" + reason +
                       "); the key and its line stay");
  }
  return 0;
}

}  // namespace tavokeys
