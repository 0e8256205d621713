/*
 * Prepares and writes the signature of a compile: the key is loaded into a CompileKey, the
 * sequence comes from the last signature file and the UTC clock, and the finished signature
 * replaces the old file through a temporary one.
 */
#include "manager/compile_signing.h"

#include <span>

#include "kit/signing_key.h"
#include "platform/system.h"

namespace manager {

namespace {

// The sequence of the file the sites hold now; 0 when there is none to read.
std::int64_t LastSequence() {
  formats::SignatureFile last;
  if (formats::ReadSignatureFile(formats::kSignatureFileName, last) !=
      formats::SignatureRead::kRead) {
    return 0;
  }
  return last.sequence;
}

}  // namespace

void LoadCompileKey(CompileKey& key) {
  key.wanted = kit::SigningWanted();
  if (!key.wanted) return;
  std::optional<platform::SecretKey> secret =
      kit::LoadSigningKey(kit::SigningKeyPath(), key.refusal);
  // The key stays wanted but not loaded, which is how a caller tells a refusal from signing not
  // being asked for.
  if (!secret) return;
  key.secret = *secret;
  // CompileKey's destructor wipes only its own member, so this second copy is wiped here.
  platform::WipeSecret(*secret);
  key.loaded = true;
}

std::int64_t NextCompileSequence() {
  return formats::NextSequence(LastSequence(), platform::UtcSeconds());
}

void WriteSignatureFile(const formats::SignatureFile& signature) {
  const std::string text = formats::SignatureFileText(signature);
  platform::FileReplacement replacement(kSignatureTempName, formats::kSignatureFileName, 1);
  replacement.File().WriteBlock(std::span<const std::uint8_t>(
      reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  replacement.Commit();
}

}  // namespace manager
