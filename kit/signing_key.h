#pragma once
// The network administrator's signing key TAVOSIGN.KEY: the Ed25519 secret
// key the compile signs USERS.TVO with. It lies beside USERS.TDB, or where
// TAVO_SIGNING_KEY names it, under the rules of the site key table (owner
// only). Its text:
//
//   ; comment lines and blank lines
//   TAVOSIGN=<base64 of the 64-byte secret key>

#include <optional>
#include <string>

#include "platform/signature.h"

namespace kit {

inline constexpr char kSigningKeyFileName[] = "TAVOSIGN.KEY";

// TAVO_SIGNING_KEY when set, else TAVOSIGN.KEY in the current directory.
std::string SigningKeyPath();

// Whether the compile is to sign: TAVO_SIGNING_KEY is set, or something
// takes the name TAVOSIGN.KEY (a key the rules then refuse is no reason to
// compile unsigned).
bool SigningWanted();

// Reads and checks the key file. On a refusal returns nothing and sets
// `error` to one line naming the file and the fix; never a byte of the key.
// The process keeps no core file from the first call on.
std::optional<platform::SecretKey> LoadSigningKey(const std::string& path, std::string& error);

// The whole text of a new key file holding `secret`.
std::string SigningKeyText(const platform::SecretKey& secret);

}  // namespace kit
