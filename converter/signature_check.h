#pragma once
// The site's check of a signed compiled file. A site whose SITEKEYS.CFG has
// a SIGNER line converts only a USERS.TVO whose USERS.SIG, beside it,
// verifies under that key and carries a sequence number greater than the
// last one converted here (PBTAVO.SEQ); the check runs before a user is
// read or anything is written. A site without a SIGNER line converts as it
// always did.

#include <cstdint>
#include <optional>

#include "converter/compiled_input.h"
#include "platform/signature.h"

namespace converter {

// Each refusal's line, within the screen's width (a refused PBTAVO.SEQ has
// a line of its own that names the file).
inline constexpr const char* kSignatureMissing =
    "ERROR: USERS.SIG is missing; this site converts only signed USERS.TVO files";
inline constexpr const char* kSignatureDamaged =
    "ERROR: USERS.SIG is damaged; ask the administrator for USERS.TVO and USERS.SIG";
inline constexpr const char* kSignatureSizeDiffers =
    "ERROR: USERS.TVO is not of the size USERS.SIG signed; it was cut or changed";
inline constexpr const char* kSignatureDoesNotVerify =
    "ERROR: USERS.SIG does not verify: USERS.TVO changed, or signed by another key";
inline constexpr const char* kSignatureNotNewer =
    "ERROR: USERS.TVO is no newer than the last one converted here (PBTAVO.SEQ)";

struct SignatureCheck {
  bool passed = false;
  // The sequence to record once the run is through; none when unsigned.
  std::optional<std::int64_t> sequence;
};

// Of the compiled file and its USERS.SIG as the run holds them, after its
// line when refused; `signer` is the site's SIGNER key, none for a site that
// converts unsigned files.
SignatureCheck CheckDatabaseSignature(const CompiledInput& database,
                                      const std::optional<platform::PublicKey>& signer);

// At the end of a successful run: PBTAVO.SEQ takes the sequence of the file
// converted. Nothing for an unsigned run.
void RecordConvertedSequence(const SignatureCheck& check);

}  // namespace converter
