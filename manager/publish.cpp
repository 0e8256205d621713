#include "manager/publish.h"

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

#include "formats/compiled_file.h"
#include "formats/signature_file.h"
#include "kit/signing_key.h"
#include "manager/compile_signing.h"
#include "platform/file_name_lock.h"
#include "platform/io_error.h"
#include "platform/paths.h"
#include "platform/record_file.h"

namespace manager {

namespace {

constexpr char kPublishTempName[] = "~USERS.TVO";
constexpr char kPublishSignatureTempName[] = "~USERS.SIG";

// The sequence of a published compiled file's name, USERS.<n>.TVO.
std::optional<std::int64_t> PublishedSequence(const std::string& name) {
  constexpr std::string_view kStart = "USERS.", kEnd = ".TVO";
  if (name.size() <= kStart.size() + kEnd.size() || !name.starts_with(kStart) ||
      !name.ends_with(kEnd)) {
    return std::nullopt;
  }
  const std::string digits = name.substr(kStart.size(), name.size() - kStart.size() - kEnd.size());
  if (digits.size() > 18 || (digits.size() > 1 && digits.front() == '0')) return std::nullopt;
  std::int64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::vector<std::uint8_t> ReadWhole(platform::RecordFile& file) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.ByteSize()));
  file.Seek(0);
  file.ReadBlock(bytes);
  return bytes;
}

void WriteInPlace(const std::string& temp, const std::string& target,
                  std::span<const std::uint8_t> bytes) {
  platform::FileReplacement replacement(temp, target, 1);
  replacement.File().WriteBlock(bytes);
  replacement.Commit();
}

// The published compiled files but that of `sequence` and the newest one
// before it, which a site may be fetching still.
std::vector<std::string> OutdatedFiles(const std::string& directory, std::int64_t sequence) {
  std::vector<std::pair<std::int64_t, std::string>> published;
  for (const std::string& name : platform::DirectoryNames(directory)) {
    if (std::optional<std::int64_t> n = PublishedSequence(name)) published.emplace_back(*n, name);
  }
  std::optional<std::int64_t> previous;
  for (const auto& [n, name] : published) {
    if (n < sequence && (!previous || n > *previous)) previous = n;
  }
  std::vector<std::string> outdated;
  for (const auto& [n, name] : published) {
    if (n != sequence && n != previous) outdated.push_back(name);
  }
  return outdated;
}

std::string Check(formats::SignatureFile& signature, std::vector<std::uint8_t>& compiled) {
  if (!kit::SigningWanted()) {
    return "USERS.TVO is not signed: there is no signing key (TAVOSIGN.KEY); sites take only "
           "signed pairs";
  }
  CompileKey key;
  LoadCompileKey(key);
  if (!key.loaded) return key.refusal;
  switch (formats::ReadSignatureFile(formats::kSignatureFileName, signature)) {
    case formats::SignatureRead::kRead:
      break;
    case formats::SignatureRead::kMissing:
      return "USERS.TVO is not signed: USERS.SIG is missing; compile again (tavomgr /C)";
    case formats::SignatureRead::kDamaged:
      return "USERS.SIG is damaged; compile again (tavomgr /C)";
  }
  platform::RecordFile file;
  file.Assign(formats::kCompiledFileName);
  if (!file.Reset(1, platform::FileAccess::kReadOnly)) {
    return "USERS.TVO cannot be read; compile first (tavomgr /C)";
  }
  compiled = ReadWhole(file);
  file.Close();
  if (!formats::VerifyCompiledBytes(compiled, signature, platform::PublicKeyOf(key.secret))) {
    return "USERS.SIG does not sign this USERS.TVO; compile again (tavomgr /C)";
  }
  return {};
}

}  // namespace

std::string PublishedFileOf(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  const char last = directory.back();
  return last == '/' || last == '\\' ? directory + name : directory + "/" + name;
}

std::string PublishPair(const std::string& directory) {
  formats::SignatureFile signature;
  std::vector<std::uint8_t> compiled;
  if (std::string refusal = Check(signature, compiled); !refusal.empty()) return refusal;
  if (!platform::DirectoryExists(directory)) return directory + " is not a directory";

  // Two publishes into one directory at once would share the temporary
  // names; the second waits for the first.
  platform::FileNameLock lock;
  const std::string sigName = PublishedFileOf(directory, formats::kSignatureFileName);
  if (lock.Lock(sigName, platform::LockMode::Exclusive, platform::kLockWaitMilliseconds) ==
      platform::LockResult::Busy) {
    return directory + " is being published to by another tavomgr; try again later";
  }
  const std::string compiledName =
      PublishedFileOf(directory, formats::PublishedCompiledName(signature.sequence));
  const bool wasThere = platform::FileExists(compiledName);
  try {
    WriteInPlace(PublishedFileOf(directory, kPublishTempName), compiledName, compiled);
  } catch (const platform::IoError& e) {
    return "cannot write to " + directory + ": " + platform::DosErrorDescription(e.Code());
  }
  const std::string text = formats::SignatureFileText(signature);
  try {
    WriteInPlace(PublishedFileOf(directory, kPublishSignatureTempName), sigName,
                 std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()),
                                               text.size()));
  } catch (const platform::IoError& e) {
    // The directory as it was: no compiled file that no USERS.SIG names,
    // unless it was published before.
    if (!wasThere) {
      platform::RecordFile added;
      added.Assign(compiledName);
      try {
        added.Erase();
      } catch (const platform::IoError&) {
      }
    }
    return "cannot write to " + directory + ": " + platform::DosErrorDescription(e.Code());
  }
  for (const std::string& name : OutdatedFiles(directory, signature.sequence)) {
    platform::RecordFile old;
    old.Assign(PublishedFileOf(directory, name));
    old.Erase();
  }
  platform::SyncDirectoryOf(sigName);
  return {};
}

}  // namespace manager
