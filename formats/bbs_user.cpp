#include "formats/bbs_user.h"

#include <algorithm>

namespace formats {

bool BbsUser::Deleted() const {
  return (Attributes1() & 1) != 0;
}
void BbsUser::SetDeleted(bool deleted) {
  // The mask 0xFE clears bit 0 alone: 0x83 becomes 0x82.
  SetAttributes1(deleted ? (Attributes1() | 1) : (Attributes1() & 0xFE));
}

namespace {

// The table of the byte-wise CRC-32 and seven more that take eight bytes a
// step (each name and password of a run is checksummed, and a rebuild of the
// index two names of every record).
using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr CrcTables MakeCrcTables() {
  CrcTables tables{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
    tables[0][n] = c;
  }
  // Entry n of table t is what byte n leaves in the register after t more zero bytes, which lets
  // four lookups be combined by XOR.
  for (std::size_t t = 1; t < tables.size(); ++t) {
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = tables[t - 1][n];
      tables[t][n] = (c >> 8) ^ tables[0][c & 0xFF];
    }
  }
  return tables;
}

constexpr CrcTables kCrc = MakeCrcTables();

// Eight bytes as the CRC takes them, the first in the lowest bits whatever
// the machine's byte order.
std::uint64_t LoadEight(const unsigned char* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

std::uint32_t CrcEight(std::uint32_t crc, std::uint64_t eight) {
  const auto low = crc ^ std::uint32_t(eight);
  const auto high = std::uint32_t(eight >> 32);
  return kCrc[7][low & 0xFF] ^ kCrc[6][(low >> 8) & 0xFF] ^ kCrc[5][(low >> 16) & 0xFF] ^
         kCrc[4][low >> 24] ^ kCrc[3][high & 0xFF] ^ kCrc[2][(high >> 8) & 0xFF] ^
         kCrc[1][(high >> 16) & 0xFF] ^ kCrc[0][high >> 24];
}

std::uint32_t LoadFour(const unsigned char* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

std::uint32_t CrcFour(std::uint32_t crc, std::uint32_t four) {
  crc ^= four;
  return kCrc[3][crc & 0xFF] ^ kCrc[2][(crc >> 8) & 0xFF] ^ kCrc[1][(crc >> 16) & 0xFF] ^
         kCrc[0][crc >> 24];
}

std::uint32_t CrcOf(std::uint32_t crc, const unsigned char* p, std::size_t n) {
  for (; n >= 8; p += 8, n -= 8) crc = CrcEight(crc, LoadEight(p));
  if (n >= 4) {
    crc = CrcFour(crc, LoadFour(p));
    p += 4;
    n -= 4;
  }
  for (; n > 0; ++p, --n) crc = kCrc[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
  return crc;
}

// Only a to z have capitals, as UpperText has it.
unsigned char UpperByte(unsigned char c) {
  return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// UpperByte of eight bytes at once: a byte below 0x80 whose low seven bits
// lie from 'a' to 'z' loses its 0x20 bit.
std::uint64_t UpperEight(std::uint64_t x) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  const std::uint64_t low = x & (0x7F * kOnes);
  const std::uint64_t fromA = low + (0x80 - 'a') * kOnes;
  const std::uint64_t pastZ = low + (0x80 - 'z' - 1) * kOnes;
  const std::uint64_t lower = fromA & ~pastZ & ~x & (0x80 * kOnes);
  return x ^ (lower >> 2);
}

}  // namespace

std::uint32_t BbsCrc(std::string_view text) {
  return CrcOf(0xFFFFFFFFu, reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

namespace {

template <typename Char>
std::uint32_t UpperCrc(const Char* text, std::size_t size) {
  static_assert(sizeof(Char) == 1);
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  std::uint32_t crc = 0xFFFFFFFFu;
  for (; size >= 8; p += 8, size -= 8) crc = CrcEight(crc, UpperEight(LoadEight(p)));
  if (size >= 4) {
    crc = CrcFour(crc, std::uint32_t(UpperEight(LoadFour(p))));
    p += 4;
    size -= 4;
  }
  for (; size > 0; ++p, --size) crc = kCrc[0][(crc ^ UpperByte(*p)) & 0xFF] ^ (crc >> 8);
  return crc;
}

}  // namespace

std::uint32_t BbsNameCrc(std::string_view name) {
  return UpperCrc(name.data(), name.size());
}

std::uint32_t BbsNameCrc(std::span<const std::uint8_t> name) {
  return UpperCrc(name.data(), name.size());
}

}  // namespace formats
