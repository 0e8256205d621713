/*
 * Decides whether a compiled file may be converted under the site's signer key.
 * CheckDatabaseSignature runs Check, which throws kit::Refusal at the first test that fails, and
 * turns that into a message and a result that did not pass. A result that passed carries the
 * sequence that RecordConvertedSequence stores later.
 */
#include "converter/signature_check.h"

#include <string>

#include "converter/site_sequence.h"
#include "converter/site_start.h"
#include "formats/signature_file.h"
#include "kit/colors.h"
#include "kit/refusal.h"
#include "kit/site_keys.h"

namespace converter {

namespace {

formats::SignatureFile ReadSignature(const CompiledInput& database) {
  switch (database.signatureRead) {
    case formats::SignatureRead::kRead:
      break;
    case formats::SignatureRead::kMissing:
      throw kit::Refusal(kSignatureMissing);
    case formats::SignatureRead::kDamaged:
      throw kit::Refusal(kSignatureDamaged);
  }
  return database.signature;
}

// Genuine first, then new: an old genuine file is told apart from a forged
// one.
formats::SignatureFile Check(const CompiledInput& database, const platform::PublicKey& signer) {
  formats::SignatureFile signature = ReadSignature(database);
  // Compared before the signature, so that a cut file gets a message of its own.
  if (std::int64_t(database.bytes.size()) != signature.compiledSize) {
    throw kit::Refusal(kSignatureSizeDiffers);
  }
  if (!formats::VerifyCompiledBytes(database.bytes, signature, signer)) {
    throw kit::Refusal(kSignatureDoesNotVerify);
  }
  std::string error;
  const std::optional<std::int64_t> last = ReadSiteSequence(error);
  if (!last) throw kit::Refusal(error);
  // An equal sequence is refused too: with 100 recorded, 100 stops here and 101 passes.
  if (signature.sequence <= *last) throw kit::Refusal(kSignatureNotNewer);
  return signature;
}

}  // namespace

SignatureCheck CheckDatabaseSignature(const CompiledInput& database,
                                      const std::optional<platform::PublicKey>& signer) {
  if (!signer) return {.passed = true, .sequence = std::nullopt};
  try {
    return {.passed = true, .sequence = Check(database, *signer).sequence};
  } catch (const kit::Refusal& refusal) {
    Say(refusal.Said(), kit::color::kLightRed);
    return {};
  }
}

// Call it only after the conversion: a sequence recorded earlier would make Check refuse the same
// file when a failed run is repeated.
void RecordConvertedSequence(const SignatureCheck& check) {
  if (check.sequence) WriteSiteSequence(*check.sequence);
}

}  // namespace converter
