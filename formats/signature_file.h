#pragma once
// USERS.SIG, the administrator's signature of USERS.TVO, beside it. A short
// text, its lines ended by CR LF (LF alone read as well):
//
//   TAVO USERS.SIG 1
//   SEQUENCE=<n>         grows with every compile: 1 .. 10^18-1
//   SIZE=<bytes>         of USERS.TVO
//   SIGNATURE=<base64>   Ed25519 over the three values and all of USERS.TVO
//
// and nothing else. The signed message is a fixed prefix naming the file and
// its format, the sequence and the size as 8 bytes each (little-endian),
// then every byte of the compiled file: none of them can change, nor the
// file be passed off under another sequence, without the signature failing.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/record_file.h"
#include "platform/signature.h"

namespace formats {

inline constexpr const char* kSignatureFileName = "USERS.SIG";
inline constexpr int kSignatureFormat = 1;
// More than a file of this format can hold; a longer file is not read.
inline constexpr std::size_t kMaxSignatureFileSize = 256;
inline constexpr std::int64_t kMaxSequence = 999'999'999'999'999'999;

struct SignatureFile {
  std::int64_t sequence = 0;
  std::int64_t compiledSize = 0;
  platform::Signature signature{};
  friend bool operator==(const SignatureFile&, const SignatureFile&) = default;
};

// The text of the file, as the compile writes it.
std::string SignatureFileText(const SignatureFile& file);
// The file's values from its text; nothing when the text is not exactly of
// the form above.
std::optional<SignatureFile> ParseSignatureFile(std::string_view text);

// USERS.SIG in the directory of the compiled file of DOS name `compiledName`.
std::string SignatureFileBeside(const std::string& compiledName);

enum class SignatureRead { kRead, kMissing, kDamaged };
// USERS.SIG of DOS name `name`: missing when nothing takes the name; damaged
// when it is no regular file, cannot be read, is too long or is not of the
// form above.
SignatureRead ReadSignatureFile(const std::string& name, SignatureFile& out);

// The sequence of a new compile: the time in UTC seconds, or one more than
// the last when the clock has not gone past it (a clock set back, two
// compiles in one second).
std::int64_t NextSequence(std::int64_t last, std::int64_t utcSeconds);

// Signs the whole of an open compiled file (record size 1) under `sequence`;
// the file stands at its end afterwards.
SignatureFile SignCompiledFile(platform::RecordFile& file, std::int64_t sequence,
                               const platform::SecretKey& key);
// The same signature made from the file's bytes as they are written, which
// spares reading the file back. The sequence and the size come first in the
// signed message, so the size must be known before the first byte.
class CompiledFileSigner {
 public:
  CompiledFileSigner(std::int64_t sequence, std::int64_t compiledSize);
  // The file's next bytes.
  void Update(std::span<const std::uint8_t> bytes);
  // Nothing when the bytes fed were not the size given.
  std::optional<SignatureFile> Sign(const platform::SecretKey& key);

 private:
  SignatureFile signature_;
  std::int64_t fed_ = 0;
  platform::SignatureStream stream_;
};

// Whether `signature` signs the whole of the open file, of the size it
// names, under `key`. The file is read from its first byte and stands at its
// end afterwards.
bool VerifyCompiledFile(platform::RecordFile& file, const SignatureFile& signature,
                        const platform::PublicKey& key);
// The same of a compiled file held whole in memory: what it checks is what
// the caller goes on to read.
bool VerifyCompiledBytes(std::span<const std::uint8_t> bytes, const SignatureFile& signature,
                         const platform::PublicKey& key);

// The name a published directory gives the compiled file of `sequence`:
// USERS.<sequence>.TVO, so that the USERS.SIG read first names its own.
std::string PublishedCompiledName(std::int64_t sequence);

}  // namespace formats
