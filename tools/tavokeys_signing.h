#pragma once
// tavokeys signing-key new: the network's signing key and its SIGNER line.

#include <string>

#include "platform/signature.h"

namespace tavokeys {

// "SIGNER=<base64 of the public key>", the line of the key table.
std::string SignerLine(const platform::PublicKey& key);

// Makes the key pair: the secret key into `keyPath` (a new file, mode 600),
// the public key appended as the SIGNER line to the table `tablePath`,
// which is replaced whole and keeps its mode. Throws a kit::Refusal, with
// nothing made, when the table cannot be read or has a SIGNER line, or
// `keyPath` is taken. Gives 0 when the key is made.
int NewSigningKey(const std::string& keyPath, const std::string& tablePath);

}  // namespace tavokeys
