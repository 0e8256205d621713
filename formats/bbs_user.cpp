/*
 * Handles the deleted flag of a user record and the checksums of names and passwords. The checksum
 * functions cut their text into pieces of at most 64 bytes and pass the register from one CrcOf
 * call to the next, so the cuts do not affect the result.
 */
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

// The table of the byte-wise CRC-32 and three more that take four bytes a
// step (each name and password of a run is checksummed).
using CrcTables = std::array<std::array<std::uint32_t, 256>, 4>;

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

std::uint32_t CrcOf(std::uint32_t crc, const unsigned char* p, std::size_t n) {
  for (; n >= 4; p += 4, n -= 4) {
    // Joined low byte first by shifts, so the host's byte order does not matter. The first byte
    // has three more behind it and therefore uses table 3, the last one table 0.
    crc ^= std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
    crc = kCrc[3][crc & 0xFF] ^ kCrc[2][(crc >> 8) & 0xFF] ^ kCrc[1][(crc >> 16) & 0xFF] ^
          kCrc[0][crc >> 24];
  }
  for (; n > 0; ++p, --n) crc = kCrc[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
  return crc;
}

}  // namespace

std::uint32_t BbsCrc(std::string_view text) {
  std::uint32_t crc = 0xFFFFFFFFu;
  unsigned char bytes[64];
  // 70 characters go as 64 and then 6; an empty text returns the starting value 0xFFFFFFFF.
  while (!text.empty()) {
    std::size_t n = std::min(text.size(), sizeof bytes);
    std::copy_n(text.begin(), n, bytes);
    crc = CrcOf(crc, bytes, n);
    text.remove_prefix(n);
  }
  return crc;
}

namespace {

template <typename Char>
std::uint32_t UpperCrc(const Char* text, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  unsigned char bytes[64];
  while (size > 0) {
    const std::size_t n = std::min(size, sizeof bytes);
    for (std::size_t i = 0; i < n; ++i) {
      // Only a to z have capitals, as UpperText has it.
      const auto c = static_cast<unsigned char>(text[i]);
      bytes[i] = c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
    }
    crc = CrcOf(crc, bytes, n);
    text += n;
    size -= n;
  }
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
