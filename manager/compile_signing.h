#pragma once
// The compile's signature: with the administrator's signing key (TAVOSIGN.KEY
// beside USERS.TDB, or where TAVO_SIGNING_KEY names it) each compile writes
// USERS.SIG beside USERS.TVO, after USERS.TVO is in place. A compile cut off
// between the two leaves the new USERS.TVO beside the old signature, which
// no site accepts.

#include <string>

#include "formats/signature_file.h"
#include "platform/record_file.h"
#include "platform/signature.h"

namespace manager {

inline constexpr char kSignatureTempName[] = "~USERS.SIG";

// The key of this compile, wiped when it ends.
struct CompileKey {
  bool wanted = false;  // the administrator keeps a signing key
  bool loaded = false;
  platform::SecretKey secret{};
  std::string refusal;  // when wanted and not loaded: the one line why
  CompileKey() = default;
  CompileKey(const CompileKey&) = delete;
  CompileKey& operator=(const CompileKey&) = delete;
  ~CompileKey() { platform::WipeSecret(secret); }
};

// Nothing wanted when there is no signing key; a key that is there but
// refused is a refusal of the compile, never a reason to compile unsigned.
void LoadCompileKey(CompileKey& key);

// The sequence of this compile: above the last USERS.SIG's (see
// formats::NextSequence).
std::int64_t NextCompileSequence();

// USERS.SIG written beside a temporary name, synced and renamed into place.
void WriteSignatureFile(const formats::SignatureFile& signature);

}  // namespace manager
