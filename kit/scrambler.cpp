/*
 * Scrambles number fields and texts and turns them back. A number has each of its bytes rotated
 * and their order changed, with whole-word shortcuts for widths 1, 2 and 4 and a byte loop for the
 * rest. A text becomes a key byte followed by its characters, each shifted by key and position and
 * then rotated by an amount that follows from the position. Unscrambling takes the key from that
 * first byte, so it needs nothing but the scrambled text.
 */
#include "kit/scrambler.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "kit/keys.h"

namespace kit {

namespace {

// Counts the key byte too, so at most 254 characters of a text are kept.
constexpr std::size_t kMaxText = 255;

std::uint8_t RotateRight(std::uint8_t b, int bits) {
  // RotateLeft relies on this mask: a left turn by 0 arrives here as 8 and must leave the byte
  // alone.
  bits &= 7;
  return bits == 0 ? b : static_cast<std::uint8_t>((b >> bits) | (b << (8 - bits)));
}

std::uint8_t RotateLeft(std::uint8_t b, int bits) {
  return RotateRight(b, 8 - (bits & 7));
}

// Undoes itself, so encoding and decoding share it. Bytes 0 1 2 3 become 1 0 3 2 and then 3 2 1 0,
// a full reversal; of three bytes only the first two trade places. A width of 0 also reaches the
// second pair of swaps, so `b` must hold four bytes even then.
void ExchangeBytes(std::uint8_t* b, int n) {
  for (int i = 0; i + 1 < n; i += 2) std::swap(b[i], b[i + 1]);
  if (n % 4 == 0) {
    std::swap(b[0], b[2]);
    std::swap(b[1], b[3]);
  }
}

std::uint32_t Transform(std::uint32_t value, int n, bool encode) {
  n = std::clamp(n, 0, 4);
  std::uint8_t b[4] = {};
  for (int i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(value >> (8 * i));
  for (int i = 0; i < n; ++i) {
    b[i] = encode ? RotateRight(b[i], kFieldRotation) : RotateLeft(b[i], kFieldRotation);
  }
  ExchangeBytes(b, n);
  std::uint32_t result = 0;
  for (int i = 0; i < n; ++i) result |= static_cast<std::uint32_t>(b[i]) << (8 * i);
  return result;
}

std::uint32_t RotateEachByteRight(std::uint32_t v) {
  constexpr int r = kFieldRotation;
  // 0x1F in every byte: the bits that move down within their own byte. The other three are filled
  // by the bits that wrap round, so nothing leaks into a neighbour; 0x01 becomes 0x20.
  constexpr std::uint32_t keep = 0x01010101u * (0xFFu >> r);
  return ((v >> r) & keep) | ((v << (8 - r)) & ~keep);
}

std::uint32_t RotateEachByteLeft(std::uint32_t v) {
  constexpr int r = kFieldRotation;
  constexpr std::uint32_t keep = 0x01010101u * ((0xFFu << r) & 0xFFu);
  return ((v << r) & keep) | ((v >> (8 - r)) & ~keep);
}

std::uint32_t ByteSwap(std::uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

std::uint32_t ByteSwap16(std::uint32_t v) {
  return ((v >> 8) & 0xFFu) | ((v << 8) & 0xFF00u);
}

template <int Bits>
std::uint8_t RotateRightBy(std::uint8_t b) {
  if constexpr (Bits == 0) {
    return b;
  } else {
    return static_cast<std::uint8_t>((b >> Bits) | (b << (8 - Bits)));
  }
}

// Eight characters from position `i` (i = 1 modulo 8), whose rotations are
// 2, 3, .. 7, 0, 1: fixed counts the compiler can turn into plain rotations.
template <typename Byte>
void ScrambleEight(const Byte* plain, int key, std::size_t i, std::uint8_t* out) {
  auto shifted = [&](std::size_t at) {
    return static_cast<std::uint8_t>(key + static_cast<std::uint8_t>(plain[at - 1]) + at);
  };
  out[i] = RotateRightBy<2>(shifted(i));
  out[i + 1] = RotateRightBy<3>(shifted(i + 1));
  out[i + 2] = RotateRightBy<4>(shifted(i + 2));
  out[i + 3] = RotateRightBy<5>(shifted(i + 3));
  out[i + 4] = RotateRightBy<6>(shifted(i + 4));
  out[i + 5] = RotateRightBy<7>(shifted(i + 5));
  out[i + 6] = RotateRightBy<0>(shifted(i + 6));
  out[i + 7] = RotateRightBy<1>(shifted(i + 7));
}

// `text` by value: stores into `out` cannot then be taken for changes to it.
template <typename Text>
std::size_t ScrambleBytes(Text text, int key, std::span<std::uint8_t> out) {
  const std::size_t length = ScrambledSize(text.size()) - 1;
  if (out.size() < length + 1) throw std::length_error("scrambled text does not fit");
  const auto* plain = text.data();
  std::uint8_t* to = out.data();
  to[0] = RotateRight(static_cast<std::uint8_t>(key + kScramblerOffset), 1);
  std::size_t i = 1;
  // Groups of eight first, then the rest: of 10 characters, positions 1 to 8 go here and 9 and 10
  // below, where 9 again rotates by 2. Both paths must keep the same shift and rotation, or
  // UnscrambleText fails on part of the text.
  for (; i + 7 <= length; i += 8) ScrambleEight(plain, key, i, to);
  for (; i <= length; ++i) {
    const auto shifted =
        static_cast<std::uint8_t>(key + static_cast<std::uint8_t>(plain[i - 1]) + i);
    to[i] = RotateRight(shifted, static_cast<int>((i + 1) % 8));
  }
  return length + 1;
}

}  // namespace

std::uint32_t EncodeNumber(std::uint32_t value, int n) {
  // The widths the files use, without the byte-by-byte detour.
  if (n == 4) return ByteSwap(RotateEachByteRight(value));
  // 0x0102 rotates to 0x2040 and is swapped to 0x4020.
  if (n == 2) return ByteSwap16(RotateEachByteRight(value & 0xFFFF));
  if (n == 1) return RotateEachByteRight(value & 0xFF);
  return Transform(value, n, true);
}

std::uint32_t DecodeNumber(std::uint32_t value, int n) {
  if (n == 4) return RotateEachByteLeft(ByteSwap(value));
  if (n == 2) return RotateEachByteLeft(ByteSwap16(value & 0xFFFF));
  if (n == 1) return RotateEachByteLeft(value & 0xFF);
  return Transform(value, n, false);
}

std::size_t ScrambleWithKeyInto(std::string_view text, int key, std::span<std::uint8_t> out) {
  return ScrambleBytes(text, key, out);
}

std::size_t ScrambleWithKeyInto(std::span<const std::uint8_t> text, int key,
                                std::span<std::uint8_t> out) {
  return ScrambleBytes(text, key, out);
}

std::string ScrambleWithKey(std::string_view text, int key) {
  std::array<std::uint8_t, kMaxText> bytes;
  const std::size_t length = ScrambleWithKeyInto(text, key, bytes);
  return std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
}

std::string UnscrambleText(std::string_view scrambled) {
  const std::size_t size = std::min(scrambled.size(), kMaxText);
  if (size == 0) return {};
  // The key is not checked against 1..9 and may even come out negative; the mask in the loop keeps
  // the arithmetic modulo 256, so it still undoes the shift.
  const int key = RotateLeft(static_cast<std::uint8_t>(scrambled[0]), 1) - kScramblerOffset;
  std::string plain(size - 1, '\0');
  for (std::size_t i = 1; i < size; ++i) {
    const std::uint8_t c =
        RotateLeft(static_cast<std::uint8_t>(scrambled[i]), static_cast<int>((i + 1) % 8));
    // "A" with key 1 is stored as 0x27 0xD0: 0x27 turns back to 0x4E, giving key 1, and 0xD0 turns
    // back to 0x43, less key 1 and position 1 is 0x41.
    plain[i - 1] = static_cast<char>((c - key - static_cast<int>(i)) & 0xFF);
  }
  return plain;
}

}  // namespace kit
