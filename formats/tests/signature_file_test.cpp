/*
 * Checks the signature file's text form, its sequence numbers and its place beside the compiled
 * file, then the signing and verifying of a compiled file on disk. The text tests share one fixed
 * SignatureFile, which goes out through SignatureFileText and comes back through
 * ParseSignatureFile or, from disk, ReadSignatureFile. The SignedFileTest cases each start from a
 * newly written USERS.TVO and a new key pair. They sign it in one go or piece by piece, and verify
 * it against changed signatures, keys and bytes.
 */
#include "formats/signature_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <span>

#include "test-support/temp_directory.h"
#include "test-support/unusual_files.h"

namespace formats {
namespace {

SignatureFile Example() {
  SignatureFile file{.sequence = 1766700000, .compiledSize = 4321};
  for (std::size_t i = 0; i < file.signature.size(); ++i) {
    // The product wraps at i = 37 (259 becomes 3), so the bytes differ from each other and include
    // values above 127.
    file.signature[i] = static_cast<std::uint8_t>(i * 7);
  }
  return file;
}

TEST(SignatureFileTest, TextReadsBackAndTakesLfLineEndsAsWell) {
  const SignatureFile file = Example();
  const std::string text = SignatureFileText(file);
  // With a start of 0, rfind can match only at the front, so this is a prefix check.
  EXPECT_EQ(text.rfind("TAVO USERS.SIG 1\r\nSEQUENCE=1766700000\r\nSIZE=4321\r\nSIGNATURE=", 0),
            0u);
  // The reader refuses a text above this size, so the writer's own must stay within it.
  EXPECT_LE(text.size(), kMaxSignatureFileSize);
  EXPECT_EQ(ParseSignatureFile(text), file);
  std::string lf = text;
  std::erase(lf, '\r');
  EXPECT_EQ(ParseSignatureFile(lf), file);
}

// Strict: anything but the writer's form, a byte more or less, is damage.
TEST(SignatureFileTest, EveryDepartureFromTheFormIsRefused) {
  const std::string good = SignatureFileText(Example());
  // Changes the first occurrence only. The text must contain `from`: find would otherwise give
  // npos and replace would throw.
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  // Several cases keep a sensible value and break only its form: 0x10E1 is 4321, and
  // 1000000000000000000 still fits a signed 64-bit integer. Taking the A away needs a signature
  // text that begins with A, as Example's does. Turning SEQUENCE into SIZE leaves two SIZE lines
  // and no sequence.
  const std::string cases[] = {
      "",
      good.substr(0, good.size() - 2),  // no line end after the signature
      good + "\r\n",
      good + "SEQUENCE=1\r\n",
      replaced("TAVO USERS.SIG 1", "TAVO USERS.SIG 2"),
      replaced("TAVO USERS.SIG 1", "tavo users.sig 1"),
      replaced("SEQUENCE=1766700000", "SEQUENCE=0"),
      replaced("SEQUENCE=1766700000", "SEQUENCE=01766700000"),
      replaced("SEQUENCE=1766700000", "SEQUENCE=-1766700000"),
      replaced("SEQUENCE=1766700000", "SEQUENCE= 1766700000"),
      replaced("SEQUENCE=1766700000", "SEQUENCE=1000000000000000000"),
      replaced("SEQUENCE=1766700000", "SEQUENCE="),
      replaced("SIZE=4321", "SIZE=4321 "),
      replaced("SIZE=4321", "SIZE=0x10E1"),
      replaced("SIZE=4321\r\n", ""),
      replaced("SIGNATURE=", "SIGNATURE=A"),
      replaced("SIGNATURE=A", "SIGNATURE="),
      replaced("SIGNATURE=", "SIGNATURE:"),
      replaced("SEQUENCE", "SIZE"),
      std::string(kMaxSignatureFileSize + 1, '\n'),
  };
  for (const std::string& text : cases) {
    EXPECT_FALSE(ParseSignatureFile(text)) << text;
  }
  // Zero is refused as a sequence but is a valid size.
  EXPECT_TRUE(ParseSignatureFile(replaced("SIZE=4321", "SIZE=0")));
}

TEST(SignatureFileTest, SequenceFollowsTheClockAndGrowsWhenItDoesNot) {
  // The result is the larger of the clock and the last sequence plus one, so it grows even when
  // two compiles fall on the same clock value. From 0 and 0 it is 1, since a sequence of 0 would
  // not be read back.
  EXPECT_EQ(NextSequence(0, 1766700000), 1766700000);
  EXPECT_EQ(NextSequence(1766600000, 1766700000), 1766700000);
  EXPECT_EQ(NextSequence(1766700000, 1766700000), 1766700001);
  EXPECT_EQ(NextSequence(1766800000, 1766700000), 1766800001);  // a clock set back
  EXPECT_EQ(NextSequence(0, 0), 1);
}

TEST(SignatureFileTest, LiesBesideTheCompiledFile) {
  EXPECT_EQ(SignatureFileBeside("USERS.TVO"), "USERS.SIG");
  EXPECT_EQ(SignatureFileBeside("C:\\TAVO\\USERS.TVO"), "C:\\TAVO\\USERS.SIG");
  // A drive letter without a separator must stay in front of the name.
  EXPECT_EQ(SignatureFileBeside("D:USERS.TVO"), "D:USERS.SIG");
  EXPECT_EQ(SignatureFileBeside("/srv/tavo/USERS.TVO"), "/srv/tavo/USERS.SIG");
}

class SignedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string bytes;
    // The i / 251 term keeps the 256-byte pattern of i * 31 from repeating: bytes 1 << 20 apart
    // differ by 81 or 82, so a block read twice or out of order would change the signature.
    for (int i = 0; i < 3'000'000; ++i) bytes += static_cast<char>(i * 31 + i / 251);
    testsupport::WriteFileBytes(dir_ / "USERS.TVO", bytes);
    pair_ = *platform::NewKeyPair();
  }
  platform::RecordFile Open() {
    platform::RecordFile file;
    file.Assign(dir_ / "USERS.TVO");
    // Records of one byte make the file's sizes and positions count in bytes.
    EXPECT_TRUE(file.Reset(1, platform::FileAccess::kReadOnly));
    return file;
  }
  testsupport::TempDirectory dir_;
  platform::KeyPair pair_;
};

// The compile signs the packets as it writes them: the same signature as
// of the file read back, whatever pieces the bytes came in; fed more or
// fewer bytes than the size it named, it signs nothing.
TEST_F(SignedFileTest, SignerFedAsTheFileIsWrittenSignsWhatTheFileSigns) {
  platform::RecordFile file = Open();
  const SignatureFile whole = SignCompiledFile(file, 77, pair_.secretKey);
  file.Close();
  const std::string bytes = testsupport::ReadFileBytes(dir_ / "USERS.TVO");
  // The spans point into `bytes`, which must stay unchanged while the signers are fed.
  const auto piece = [&bytes](std::size_t at, std::size_t n) {
    return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at,
                                         n);
  };
  struct Case {
    const char* what;
    std::int64_t sizeNamed;
    std::size_t fed;
    bool signs;
  } cases[] = {
      {"every byte", 3'000'000, 3'000'000, true},
      {"one byte short", 3'000'000, 2'999'999, false},
      {"a size too small", 2'999'999, 3'000'000, false},
  };
  for (const Case& c : cases) {
    CompiledFileSigner signer(77, c.sizeNamed);
    // The pieces grow as 1, 4, 13, 40 and so on. The fourteenth would be 2391484 bytes and is cut
    // to the 1804265 left of 3000000. The step adds the cut n to `at` before it grows n.
    for (std::size_t at = 0, n = 1; at < c.fed; at += n, n = n * 3 + 1) {
      n = std::min(n, c.fed - at);
      signer.Update(piece(at, n));
    }
    const std::optional<SignatureFile> signature = signer.Sign(pair_.secretKey);
    // Stops the test before an empty optional is dereferenced below.
    ASSERT_EQ(signature.has_value(), c.signs) << c.what;
    if (c.signs) {
      // Holds only because signing the same bytes with the same key gives the same signature each
      // time.
      EXPECT_EQ(*signature, whole) << c.what;
    }
  }
}

// Larger than one read block, so that the pieces are fed in turn.
TEST_F(SignedFileTest, SignatureCoversSequenceSizeAndEveryByte) {
  platform::RecordFile file = Open();
  const SignatureFile signature = SignCompiledFile(file, 77, pair_.secretKey);
  EXPECT_EQ(signature.compiledSize, 3'000'000);
  // Nothing seeks between these calls on one open file, so signing and verifying must each start
  // at the file's beginning by themselves.
  EXPECT_TRUE(VerifyCompiledFile(file, signature, pair_.publicKey));

  SignatureFile other = signature;
  other.sequence = 78;
  EXPECT_FALSE(VerifyCompiledFile(file, other, pair_.publicKey));
  // Starts again from the good signature, so that each refusal has a single cause.
  other = signature;
  other.signature[63] ^= 0x80;
  EXPECT_FALSE(VerifyCompiledFile(file, other, pair_.publicKey));
  EXPECT_FALSE(VerifyCompiledFile(file, signature, platform::NewKeyPair()->publicKey));
  file.Close();

  // The first byte, one past the first 1 << 20 bytes, and the last. Each flip is undone before the
  // next, and the size never changes, so only the content can cause the refusal.
  for (std::size_t at : {std::size_t{0}, std::size_t{1} << 20, std::size_t{2'999'999}}) {
    std::string bytes = testsupport::ReadFileBytes(dir_ / "USERS.TVO");
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    testsupport::WriteFileBytes(dir_ / "USERS.TVO", bytes);
    platform::RecordFile changed = Open();
    EXPECT_FALSE(VerifyCompiledFile(changed, signature, pair_.publicKey)) << at;
    changed.Close();
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    testsupport::WriteFileBytes(dir_ / "USERS.TVO", bytes);
  }
  platform::RecordFile again = Open();
  // Accepted again once the bytes are restored, which shows that the flips alone caused the
  // refusals.
  EXPECT_TRUE(VerifyCompiledFile(again, signature, pair_.publicKey));
}

TEST(SignatureFileReadTest, MissingDamagedOrNoFileAtAll) {
  testsupport::TempDirectory dir;
  SignatureFile read;
  EXPECT_EQ(ReadSignatureFile(dir / "USERS.SIG", read), SignatureRead::kMissing);
  testsupport::WriteFileBytes(dir / "USERS.SIG", SignatureFileText(Example()));
  EXPECT_EQ(ReadSignatureFile(dir / "USERS.SIG", read), SignatureRead::kRead);
  EXPECT_EQ(read, Example());
  // The front is still a whole valid signature file; the 300 spaces behind it must be noticed and
  // not ignored.
  testsupport::WriteFileBytes(dir / "USERS.SIG",
                              SignatureFileText(Example()) + std::string(300, ' '));
  EXPECT_EQ(ReadSignatureFile(dir / "USERS.SIG", read), SignatureRead::kDamaged);
  // Opening a FIFO for reading normally blocks until a writer comes, so a reader that did not
  // guard against it would hang here instead of reporting damage.
  for (testsupport::SpecialFile kind :
       {testsupport::SpecialFile::kFifo, testsupport::SpecialFile::kDirectory,
        testsupport::SpecialFile::kDevice}) {
    const std::string path = dir / ("SIG-" + testsupport::SpecialFileName(kind));
    // A kind that cannot be created here is passed over, not counted as a failure.
    if (!testsupport::MakeSpecialFile(path, kind)) continue;
    EXPECT_EQ(ReadSignatureFile(path, read), SignatureRead::kDamaged) << path;
  }
}

}  // namespace
}  // namespace formats
