#include "converter/signature_check.h"

#include <string>

#include "converter/site_sequence.h"
#include "converter/site_start.h"
#include "formats/signature_file.h"
#include "kit/colors.h"

namespace converter {

namespace {

bool Refuse(const std::string& line) {
  Say(line, kit::color::kLightRed);
  return false;
}

bool ReadSignature(const CompiledInput& database, formats::SignatureFile& signature) {
  switch (database.signatureRead) {
    case formats::SignatureRead::kRead:
      signature = database.signature;
      return true;
    case formats::SignatureRead::kMissing:
      return Refuse(kSignatureMissing);
    case formats::SignatureRead::kDamaged:
      return Refuse(kSignatureDamaged);
  }
  return false;
}

// Genuine first, then new: an old genuine file is told apart from a forged
// one.
bool Check(const CompiledInput& database, const platform::PublicKey& signer,
           formats::SignatureFile& signature) {
  if (!ReadSignature(database, signature)) return false;
  if (std::int64_t(database.bytes.size()) != signature.compiledSize) {
    return Refuse(kSignatureSizeDiffers);
  }
  if (!formats::VerifyCompiledBytes(database.bytes, signature, signer)) {
    return Refuse(kSignatureDoesNotVerify);
  }
  std::string error;
  const std::optional<std::int64_t> last = ReadSiteSequence(error);
  if (!last) return Refuse(error);
  if (signature.sequence <= *last) return Refuse(kSignatureNotNewer);
  return true;
}

}  // namespace

SignatureCheck CheckDatabaseSignature(const CompiledInput& database,
                                      const std::optional<platform::PublicKey>& signer) {
  if (!signer) return {.passed = true, .sequence = std::nullopt};
  formats::SignatureFile signature;
  if (!Check(database, *signer, signature)) return {};
  return {.passed = true, .sequence = signature.sequence};
}

void RecordConvertedSequence(const SignatureCheck& check) {
  if (check.sequence) WriteSiteSequence(*check.sequence);
}

}  // namespace converter
