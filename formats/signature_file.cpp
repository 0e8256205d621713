/*
 * Converts a compiled file's sequence, size and signature to and from a strict four-line text, and
 * makes and checks that signature. Signing and verifying build the same message: UpdateWithPrefix
 * feeds the fixed text, sequence and size into a SignatureStream, then the file's bytes follow
 * from disk, from memory or piece by piece through CompiledFileSigner. The prefix has to go in
 * first, so the size must be settled before any content is fed. The reader and writer of the text
 * are kept in step, so what one emits for values in range the other accepts.
 */
#include "formats/signature_file.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/io_error.h"
#include "platform/paths.h"

namespace formats {

namespace {

constexpr std::string_view kFirstLine = "TAVO USERS.SIG 1";
constexpr std::string_view kSequenceName = "SEQUENCE=";
constexpr std::string_view kSizeName = "SIZE=";
constexpr std::string_view kSignatureName = "SIGNATURE=";
// Names what is signed, so that a signature made for anything else never
// passes for one of a compiled file.
constexpr std::string_view kMessagePrefix = "TAVO signed USERS.TVO, format 1";
constexpr std::size_t kReadBlock = std::size_t{1} << 20;

// The next line of `text` without its end; false when no line end follows.
bool NextLine(std::string_view& text, std::string_view& line) {
  const std::size_t end = text.find('\n');
  // A last line without its line end is refused, so a text cut off just before the final LF does
  // not parse.
  if (end == std::string_view::npos) return false;
  line = text.substr(0, end);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  text.remove_prefix(end + 1);
  return true;
}

// A decimal number as the writer writes it: digits only, no leading zero.
bool ParseValue(std::string_view line, std::string_view name, std::int64_t min,
                std::int64_t& value) {
  if (!line.starts_with(name)) return false;
  const std::string_view digits = line.substr(name.size());
  // Eighteen digits reach at most 999999999999999999, which is kMaxSequence and fits in 64 bits,
  // so the loop below cannot overflow. "0" passes but "07" does not, which leaves one spelling for
  // each number.
  if (digits.empty() || digits.size() > 18 || (digits.size() > 1 && digits.front() == '0')) {
    return false;
  }
  std::int64_t v = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < min) return false;
  value = v;
  return true;
}

// The zero byte ends the text before the numbers begin. Each number takes eight bytes, lowest
// first: 258 goes in as 02 01 and six zero bytes. Any change here invalidates signatures already
// made.
void UpdateWithPrefix(platform::SignatureStream& stream, const SignatureFile& file) {
  std::vector<std::uint8_t> prefix(kMessagePrefix.begin(), kMessagePrefix.end());
  prefix.push_back(0);
  for (const std::int64_t value : {file.sequence, file.compiledSize}) {
    for (int byte = 0; byte < 8; ++byte) {
      prefix.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * byte)));
    }
  }
  stream.Update(prefix);
}

// Holds one block in memory whatever the file's size: 2.5 MiB is read as 1, 1 and 0.5 MiB. A size
// of 0 feeds nothing.
void UpdateWithFile(platform::SignatureStream& stream, platform::RecordFile& file,
                    std::int64_t size) {
  file.Seek(0);
  std::vector<std::uint8_t> block(kReadBlock);
  for (std::int64_t at = 0; at < size;) {
    const auto n = static_cast<std::size_t>(
        std::min<std::int64_t>(size - at, static_cast<std::int64_t>(block.size())));
    const std::span<std::uint8_t> piece = std::span<std::uint8_t>(block).first(n);
    file.ReadBlock(piece);
    stream.Update(piece);
    at += static_cast<std::int64_t>(n);
  }
}

}  // namespace

std::string SignatureFileText(const SignatureFile& file) {
  return std::string(kFirstLine) + "\r\n" + std::string(kSequenceName) +
         std::to_string(file.sequence) + "\r\n" + std::string(kSizeName) +
         std::to_string(file.compiledSize) + "\r\n" + std::string(kSignatureName) +
         platform::ToBase64(file.signature) + "\r\n";
}

std::optional<SignatureFile> ParseSignatureFile(std::string_view text) {
  if (text.size() > kMaxSignatureFileSize) return std::nullopt;
  std::array<std::string_view, 4> lines;
  for (std::string_view& line : lines) {
    if (!NextLine(text, line)) return std::nullopt;
  }
  SignatureFile file;
  // NextLine has removed four lines from the text by now, so anything left is a fifth line or
  // stray bytes and is refused.
  if (!text.empty() || lines[0] != kFirstLine ||
      !ParseValue(lines[1], kSequenceName, 1, file.sequence) ||
      !ParseValue(lines[2], kSizeName, 0, file.compiledSize) ||
      !lines[3].starts_with(kSignatureName) ||
      !platform::FromBase64(lines[3].substr(kSignatureName.size()), file.signature)) {
    return std::nullopt;
  }
  return file;
}

std::string SignatureFileBeside(const std::string& compiledName) {
  // The colon counts as a separator too: "C:USERS.TVO" gives "C:USERS.SIG", and a bare name gives
  // a bare "USERS.SIG".
  const std::size_t slash = compiledName.find_last_of("\\/:");
  const std::string directory =
      slash == std::string::npos ? std::string() : compiledName.substr(0, slash + 1);
  return directory + kSignatureFileName;
}

SignatureRead ReadSignatureFile(const std::string& name, SignatureFile& out) {
  if (platform::GetEntryKind(name) == platform::EntryKind::kNone) return SignatureRead::kMissing;
  platform::RecordFile file;
  file.Assign(name);
  try {
    if (!file.Reset(1, platform::FileAccess::kReadOnly)) return SignatureRead::kDamaged;
    const std::int64_t size = file.ByteSize();
    // Checked before the buffer is allocated, so a huge file costs no memory.
    if (size > static_cast<std::int64_t>(kMaxSignatureFileSize)) return SignatureRead::kDamaged;
    std::string text(static_cast<std::size_t>(size), '\0');
    file.ReadBlock(
        std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(text.data()), text.size()));
    file.Close();
    std::optional<SignatureFile> parsed = ParseSignatureFile(text);
    if (!parsed) return SignatureRead::kDamaged;
    // The caller's value is assigned on success alone; the other results leave it as it was.
    out = *parsed;
    return SignatureRead::kRead;
  } catch (const platform::IoError&) {
    return SignatureRead::kDamaged;
  }
}

std::int64_t NextSequence(std::int64_t last, std::int64_t utcSeconds) {
  // With last 1000, a clock at 990 gives 1001 and one at 2000 gives 2000. The floor of 1 is the
  // smallest sequence ParseSignatureFile accepts.
  return std::max(last + 1, std::max<std::int64_t>(utcSeconds, 1));
}

SignatureFile SignCompiledFile(platform::RecordFile& file, std::int64_t sequence,
                               const platform::SecretKey& key) {
  SignatureFile signature{.sequence = sequence, .compiledSize = file.ByteSize()};
  platform::SignatureStream stream;
  UpdateWithPrefix(stream, signature);
  UpdateWithFile(stream, file, signature.compiledSize);
  signature.signature = stream.Sign(key);
  return signature;
}

CompiledFileSigner::CompiledFileSigner(std::int64_t sequence, std::int64_t compiledSize)
    : signature_{.sequence = sequence, .compiledSize = compiledSize} {
  UpdateWithPrefix(stream_, signature_);
}

void CompiledFileSigner::Update(std::span<const std::uint8_t> bytes) {
  stream_.Update(bytes);
  fed_ += static_cast<std::int64_t>(bytes.size());
}

std::optional<SignatureFile> CompiledFileSigner::Sign(const platform::SecretKey& key) {
  // The declared size is already part of the message, so a signature over 99 bytes declared as 100
  // could never verify.
  if (fed_ != signature_.compiledSize) return std::nullopt;
  signature_.signature = stream_.Sign(key);
  return signature_;
}

bool VerifyCompiledFile(platform::RecordFile& file, const SignatureFile& signature,
                        const platform::PublicKey& key) {
  // UpdateWithFile reads just the signed size, so without this test bytes appended to the file
  // would go unnoticed.
  if (file.ByteSize() != signature.compiledSize) return false;
  platform::SignatureStream stream;
  UpdateWithPrefix(stream, signature);
  UpdateWithFile(stream, file, signature.compiledSize);
  return stream.Verify(signature.signature, key);
}

bool VerifyCompiledBytes(std::span<const std::uint8_t> bytes, const SignatureFile& signature,
                         const platform::PublicKey& key) {
  if (static_cast<std::int64_t>(bytes.size()) != signature.compiledSize) return false;
  platform::SignatureStream stream;
  UpdateWithPrefix(stream, signature);
  stream.Update(bytes);
  return stream.Verify(signature.signature, key);
}

std::string PublishedCompiledName(std::int64_t sequence) {
  return "USERS." + std::to_string(sequence) + ".TVO";
}

}  // namespace formats
