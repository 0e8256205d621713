// The scrambler and the number coding as the bulk writers use them: into
// caller buffers and on stored field bytes. They must give exactly the bytes
// of the plain operations.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "kit/keys.h"
#include "kit/scrambler.h"
#include "platform/system.h"

namespace kit {
namespace {

// The coding as the definition states it, one byte at a time.
std::uint32_t EncodeByDefinition(std::uint32_t value, int n) {
  std::array<std::uint8_t, 4> b{};
  for (int i = 0; i < n; ++i) {
    const auto byte = static_cast<std::uint8_t>(value >> (8 * i));
    // A rotation to the right within one byte. The left shift is done in int, and the cast drops
    // the bits above the eighth.
    b[i] = static_cast<std::uint8_t>((byte >> kFieldRotation) | (byte << (8 - kFieldRotation)));
  }
  // Swaps neighbours. With three bytes only the first two trade places, because the third has no
  // partner.
  for (int i = 0; i + 1 < n; i += 2) std::swap(b[i], b[i + 1]);
  // Swapping the halves after the neighbours reverses all four bytes: 0 1 2 3 becomes 1 0 3 2,
  // then 3 2 1 0.
  if (n % 4 == 0) {
    std::swap(b[0], b[2]);
    std::swap(b[1], b[3]);
  }
  std::uint32_t result = 0;
  for (int i = 0; i < n; ++i) result |= static_cast<std::uint32_t>(b[i]) << (8 * i);
  return result;
}

template <std::size_t N>
std::uint32_t EncodeStoredBytes(std::uint32_t value) {
  std::array<std::uint8_t, N> field{}, out{};
  // Lays the value out low byte first, independent of the machine's byte order, and the loop below
  // reads the result back the same way.
  for (std::size_t i = 0; i < N; ++i) field[i] = static_cast<std::uint8_t>(value >> (8 * i));
  EncodeFieldBytes(std::span<const std::uint8_t, N>(field), std::span<std::uint8_t, N>(out));
  std::uint32_t result = 0;
  for (std::size_t i = 0; i < N; ++i) result |= static_cast<std::uint32_t>(out[i]) << (8 * i);
  return result;
}

TEST(NumberCodingTest, EveryWidthAgreesWithTheByteWiseDefinition) {
  std::mt19937 values(7);
  for (int round = 0; round < 20000; ++round) {
    // The first 256 rounds repeat one byte in all four places, which covers every byte value; the
    // random rounds after them have differing bytes and so reveal a wrong order.
    const std::uint32_t x =
        round < 256 ? static_cast<std::uint32_t>(round) * 0x01010101u : values();
    for (int n = 1; n <= 4; ++n) {
      // The bits that survive a coding over n bytes. Four bytes are handled apart because shifting
      // a 32-bit value by 32 is undefined.
      const std::uint32_t low = n == 4 ? x : x & ((1u << (8 * n)) - 1);
      ASSERT_EQ(EncodeNumber(x, n), EncodeByDefinition(x, n)) << x << " over " << n;
      ASSERT_EQ(DecodeNumber(EncodeNumber(x, n), n), low) << x << " over " << n;
    }
    ASSERT_EQ(EncodeStoredBytes<1>(x & 0xFF), EncodeNumber(x, 1));
    ASSERT_EQ(EncodeStoredBytes<2>(x & 0xFFFF), EncodeNumber(x, 2));
    ASSERT_EQ(EncodeStoredBytes<4>(x), EncodeNumber(x, 4));
  }
}

std::string IntoBuffer(const std::string& text, int key) {
  std::array<std::uint8_t, kMaxScrambledLength> out{};
  // The returned length says how much of the buffer was written; the rest is still zero and must
  // not be compared.
  const std::size_t n = ScrambleWithKeyInto(text, key, out);
  return std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n));
}

// The scrambler as its definition states it, one character at a time.
std::string ScrambleByDefinition(const std::string& text, int key) {
  std::string r(1, static_cast<char>(key + kScramblerOffset));
  // The key byte counts towards the limit of 255, so at most 254 characters of the text are taken.
  for (std::size_t i = 0; i < text.size() && r.size() < 255; ++i)
    r += static_cast<char>((key + static_cast<std::uint8_t>(text[i]) + i + 1) & 0xFF);
  for (std::size_t j = 0; j < r.size(); ++j) {
    const auto b = static_cast<std::uint8_t>(r[j]);
    // The rotation grows with the position, 1 to 7 bits, and every eighth byte stays as it is. The
    // byte is held unsigned so that the right shift brings in zeros.
    const int bits = static_cast<int>((j + 1) % 8);
    r[j] = static_cast<char>(bits == 0 ? b : ((b >> bits) | (b << (8 - bits))) & 0xFF);
  }
  return r;
}

TEST(ScramblerBufferTest, SameBytesAsTheDefinitionForEveryLengthAndKey) {
  std::mt19937 bytes(11);
  // Lengths 255 and 256 go past the 254 characters that fit, so both routes must cut the text at
  // the same place.
  for (std::size_t length = 0; length <= 256; ++length) {
    std::string text(length, '\0');
    for (char& c : text) c = static_cast<char>(bytes());
    for (int key = 1; key <= 9; ++key) {
      const std::string expected = ScrambleByDefinition(text, key);
      ASSERT_EQ(ScrambleWithKey(text, key), expected) << length << " characters, key " << key;
      ASSERT_EQ(IntoBuffer(text, key), expected) << length << " characters, key " << key;
    }
  }
}

// Predictable draws like a plain counter, but it also counts the calls, and next can be set back
// to repeat a draw.
class CountingRandom : public platform::RandomSource {
 public:
  void Seed(std::uint64_t) override {}
  std::uint32_t Below(std::uint32_t bound) override {
    ++draws;
    return next++ % bound;
  }
  std::uint32_t next = 0;
  int draws = 0;
};

TEST(ScramblerBufferTest, ScrambleTextIntoDrawsItsKeyAsScrambleTextDoes) {
  const std::string name = "Ann Smith%12%";
  const std::vector<std::uint8_t> bytes(name.begin(), name.end());
  CountingRandom random;
  platform::SetRandomSource(&random);
  std::array<std::uint8_t, kMaxScrambledLength> out{};
  for (int call = 0; call < 12; ++call) {
    const std::uint32_t start = random.next;
    const std::size_t n = ScrambleTextInto(bytes, out);
    // Rewinds the source so that ScrambleText draws the same key as the call before it. Afterwards
    // next has moved on by one, so the following round uses another key.
    random.next = start;
    const std::string plain = ScrambleText(name);
    ASSERT_EQ(std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n)), plain);
  }
  // Twelve rounds of two calls: each call must draw exactly once, or random sequences would differ
  // between the two routes.
  EXPECT_EQ(random.draws, 24);
  // The source is a local object, so the global pointer to it must be cleared before the test
  // returns.
  platform::SetRandomSource(nullptr);
}

TEST(ScramblerBufferTest, TooSmallABufferIsRefusedUntouched) {
  std::array<std::uint8_t, 4> out{9, 9, 9, 9};
  // Four characters need five bytes with the key byte. The length has to be checked before the
  // first write, as the unchanged nines show.
  EXPECT_THROW(ScrambleWithKeyInto(std::string("abcd"), 1, out), std::length_error);
  EXPECT_EQ(out, (std::array<std::uint8_t, 4>{9, 9, 9, 9}));
  // Three characters and the key byte fill the buffer exactly, which must still be accepted.
  EXPECT_EQ(ScrambleWithKeyInto(std::string("abc"), 1, out), 4u);
}

}  // namespace
}  // namespace kit
