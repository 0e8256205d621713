#include "kit/scrambler.h"

#include <algorithm>

#include "kit/keys.h"

namespace kit {

namespace {

constexpr std::size_t kMaxText = 255;

std::uint8_t RotateRight(std::uint8_t b, int bits) {
  bits &= 7;
  return bits == 0 ? b : static_cast<std::uint8_t>((b >> bits) | (b << (8 - bits)));
}

std::uint8_t RotateLeft(std::uint8_t b, int bits) {
  return RotateRight(b, 8 - (bits & 7));
}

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

}  // namespace

std::uint32_t EncodeNumber(std::uint32_t value, int n) {
  return Transform(value, n, true);
}

std::uint32_t DecodeNumber(std::uint32_t value, int n) {
  return Transform(value, n, false);
}

std::string ScrambleWithKey(std::string_view text, int key) {
  std::string r(1, static_cast<char>(key + kScramblerOffset));
  std::string_view plain = text.substr(0, std::min(text.size(), kMaxText - 1));
  for (std::size_t i = 0; i < plain.size(); ++i) {
    r += static_cast<char>((key + static_cast<std::uint8_t>(plain[i]) + i + 1) & 0xFF);
  }
  for (std::size_t j = 0; j < r.size(); ++j) {
    r[j] = static_cast<char>(RotateRight(static_cast<std::uint8_t>(r[j]), (j + 1) % 8));
  }
  return r;
}

std::string UnscrambleText(std::string_view scrambled) {
  std::string r(scrambled.substr(0, std::min(scrambled.size(), kMaxText)));
  if (r.empty()) return r;
  for (std::size_t j = 0; j < r.size(); ++j) {
    r[j] = static_cast<char>(RotateLeft(static_cast<std::uint8_t>(r[j]), (j + 1) % 8));
  }
  int key = static_cast<std::uint8_t>(r[0]) - kScramblerOffset;
  std::string plain;
  for (std::size_t i = 1; i < r.size(); ++i) {
    plain +=
        static_cast<char>((static_cast<std::uint8_t>(r[i]) - key - static_cast<int>(i)) & 0xFF);
  }
  return plain;
}

}  // namespace kit
