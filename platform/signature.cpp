/*
 * Signs and checks messages with libsodium's streaming Ed25519 calls and turns keys and signatures
 * into base64 text and back. A message passes through SignatureStream: the constructor starts the
 * hash state, Update adds pieces in message order, and Sign or Verify finishes it, so another
 * message needs a new object. FromBase64 relies on ToBase64 to accept a single spelling of each
 * value.
 */
#include "platform/signature.h"

#include <sodium.h>

#include <new>

namespace platform {

namespace {

static_assert(crypto_sign_PUBLICKEYBYTES == kPublicKeySize);
static_assert(crypto_sign_SECRETKEYBYTES == kSecretKeySize);
static_assert(crypto_sign_BYTES == kSignatureSize);

bool LibraryReady() {
  // sodium_init returns 1 when it has already run, so both 0 and 1 count as ready. The static
  // keeps the first answer.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

}  // namespace

std::optional<KeyPair> NewKeyPair() {
  if (!LibraryReady()) return std::nullopt;
  KeyPair pair;
  if (crypto_sign_keypair(pair.publicKey.data(), pair.secretKey.data()) != 0) return std::nullopt;
  return pair;
}

PublicKey PublicKeyOf(const SecretKey& secret) {
  PublicKey key{};
  crypto_sign_ed25519_sk_to_pk(key.data(), secret.data());
  return key;
}

bool SecretKeyIsWhole(const SecretKey& secret) {
  if (!LibraryReady()) return false;
  PublicKey key{};
  SecretKey again{};
  // The first 32 bytes of the secret key are its seed. Both halves are rebuilt from it and all 64
  // bytes compared, so damage in either half shows.
  crypto_sign_seed_keypair(key.data(), again.data(), secret.data());
  const bool whole = sodium_memcmp(again.data(), secret.data(), again.size()) == 0;
  sodium_memzero(again.data(), again.size());
  return whole;
}

SignatureStream::SignatureStream() {
  static_assert(sizeof(crypto_sign_state) <= sizeof(state_));
  static_assert(alignof(crypto_sign_state) <= 16);
  (void)LibraryReady();
  crypto_sign_init(new (state_.data()) crypto_sign_state);
}

SignatureStream::~SignatureStream() {
  sodium_memzero(state_.data(), state_.size());
}

void SignatureStream::Update(std::span<const std::uint8_t> bytes) {
  crypto_sign_update(reinterpret_cast<crypto_sign_state*>(state_.data()), bytes.data(),
                     bytes.size());
}

Signature SignatureStream::Sign(const SecretKey& secret) {
  Signature signature{};
  crypto_sign_final_create(reinterpret_cast<crypto_sign_state*>(state_.data()), signature.data(),
                           nullptr, secret.data());
  return signature;
}

bool SignatureStream::Verify(const Signature& signature, const PublicKey& key) {
  // The library's final step takes its inputs as writable.
  Signature copy = signature;
  return crypto_sign_final_verify(reinterpret_cast<crypto_sign_state*>(state_.data()), copy.data(),
                                  key.data()) == 0;
}

std::string ToBase64(std::span<const std::uint8_t> bytes) {
  // The length includes a terminating zero: 32 bytes give 45, and 44 characters remain after the
  // resize.
  const std::size_t length =
      sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  std::string text(length, '\0');
  sodium_bin2base64(text.data(), length, bytes.data(), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  text.resize(length - 1);  // without the terminating zero
  return text;
}

bool FromBase64(std::string_view text, std::span<std::uint8_t> out) {
  (void)LibraryReady();
  std::size_t written = 0;
  const char* end = nullptr;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &written, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    return false;
  }
  // Given an end pointer, the decoder reports success even when it stops at a foreign character.
  // On false, `out` may already be partly written.
  if (end != text.data() + text.size() || written != out.size()) return false;
  // One text for one key: bits that padding leaves over must be zero, so a
  // changed character never reads as the same bytes.
  return ToBase64(out) == text;
}

void WipeSecret(std::span<std::uint8_t> bytes) {
  sodium_memzero(bytes.data(), bytes.size());
}

}  // namespace platform
