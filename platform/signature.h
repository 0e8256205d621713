#pragma once
// Detached Ed25519 signatures and their base64 text, for the administrator's
// signed compiled file. A file too large to hold in memory is signed as a
// stream (the hash-first form of Ed25519), so signer and checker both go
// through SignatureStream.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

inline constexpr std::size_t kPublicKeySize = 32;
inline constexpr std::size_t kSecretKeySize = 64;
inline constexpr std::size_t kSignatureSize = 64;

using PublicKey = std::array<std::uint8_t, kPublicKeySize>;
using SecretKey = std::array<std::uint8_t, kSecretKeySize>;
using Signature = std::array<std::uint8_t, kSignatureSize>;

struct KeyPair {
  PublicKey publicKey{};
  SecretKey secretKey{};
};

// A new pair from the system's secure random source; nothing when the
// signature library cannot start.
std::optional<KeyPair> NewKeyPair();

// The public half that belongs to a secret key.
PublicKey PublicKeyOf(const SecretKey& secret);
// Whether the secret key's two halves belong together, as they do in a key
// that NewKeyPair made and nothing damaged since.
bool SecretKeyIsWhole(const SecretKey& secret);

// The bytes of one message, fed in pieces, then signed or checked once.
class SignatureStream {
 public:
  SignatureStream();
  ~SignatureStream();
  SignatureStream(const SignatureStream&) = delete;
  SignatureStream& operator=(const SignatureStream&) = delete;

  void Update(std::span<const std::uint8_t> bytes);
  Signature Sign(const SecretKey& secret);
  // Whether `signature` is that of the message under `key`'s secret half.
  bool Verify(const Signature& signature, const PublicKey& key);

 private:
  // The library's state, kept opaque so that nothing above this folder sees
  // its header; large enough for it, which the source checks.
  alignas(16) std::array<std::uint8_t, 256> state_{};
};

// The standard alphabet with padding.
std::string ToBase64(std::span<const std::uint8_t> bytes);
// Exactly `out.size()` bytes from a text that holds them in canonical base64
// and nothing else; false otherwise.
bool FromBase64(std::string_view text, std::span<std::uint8_t> out);

// Wipes memory that held a secret, beyond the compiler's reach.
void WipeSecret(std::span<std::uint8_t> bytes);

}  // namespace platform
