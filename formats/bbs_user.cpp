#include "formats/bbs_user.h"

#include <algorithm>

#include "platform/bytes.h"

namespace converter {

using platform::GetI32;
using platform::GetLengthText;
using platform::GetU16;
using platform::GetU32;
using platform::GetU8;
using platform::PutI32;
using platform::PutLengthText;
using platform::PutU16;
using platform::PutU32;
using platform::PutU8;

std::string BbsUser::Name() const {
  return GetLengthText(bytes, kNameOffset, kNameMax);
}
void BbsUser::SetName(std::string_view name) {
  PutLengthText(bytes, kNameOffset, kNameMax, name);
}
std::string BbsUser::Alias() const {
  return GetLengthText(bytes, kAliasOffset, kNameMax);
}
void BbsUser::SetAlias(std::string_view alias) {
  PutLengthText(bytes, kAliasOffset, kNameMax, alias);
}
std::uint32_t BbsUser::PasswordCrc() const {
  return GetU32(bytes, kPasswordCrcOffset);
}
void BbsUser::SetPasswordCrc(std::uint32_t crc) {
  PutU32(bytes, kPasswordCrcOffset, crc);
}
std::uint8_t BbsUser::Attributes1() const {
  return GetU8(bytes, kAttributes1Offset);
}
void BbsUser::SetAttributes1(std::uint8_t v) {
  PutU8(bytes, kAttributes1Offset, v);
}
std::uint8_t BbsUser::Attributes2() const {
  return GetU8(bytes, kAttributes2Offset);
}
void BbsUser::SetAttributes2(std::uint8_t v) {
  PutU8(bytes, kAttributes2Offset, v);
}
bool BbsUser::Deleted() const {
  return (Attributes1() & 1) != 0;
}
void BbsUser::SetDeleted(bool deleted) {
  SetAttributes1(deleted ? (Attributes1() | 1) : (Attributes1() & 0xFE));
}

std::array<std::uint8_t, 4> BbsUser::Flags() const {
  std::array<std::uint8_t, 4> flags{};
  std::copy_n(bytes.begin() + kFlagsOffset, 4, flags.begin());
  return flags;
}
void BbsUser::SetFlags(const std::array<std::uint8_t, 4>& flags) {
  std::copy(flags.begin(), flags.end(), bytes.begin() + kFlagsOffset);
}

std::int32_t BbsUser::Pending() const {
  return GetI32(bytes, kPendingOffset);
}
void BbsUser::SetPending(std::int32_t v) {
  PutI32(bytes, kPendingOffset, v);
}
std::uint16_t BbsUser::Security() const {
  return GetU16(bytes, kSecurityOffset);
}
void BbsUser::SetSecurity(std::uint16_t v) {
  PutU16(bytes, kSecurityOffset, v);
}
std::uint16_t BbsUser::ScreenLength() const {
  return GetU16(bytes, kScreenLengthOffset);
}
void BbsUser::SetScreenLength(std::uint16_t v) {
  PutU16(bytes, kScreenLengthOffset, v);
}
std::uint16_t BbsUser::Group() const {
  return GetU16(bytes, kGroupOffset);
}
void BbsUser::SetGroup(std::uint16_t v) {
  PutU16(bytes, kGroupOffset, v);
}
std::string BbsUser::SubDate() const {
  return GetLengthText(bytes, kSubDateOffset, kSubDateMax);
}
void BbsUser::SetSubDate(std::string_view shortDate) {
  PutLengthText(bytes, kSubDateOffset, kSubDateMax, shortDate);
}
std::uint8_t BbsUser::Language() const {
  return GetU8(bytes, kLanguageOffset);
}
void BbsUser::SetLanguage(std::uint8_t v) {
  PutU8(bytes, kLanguageOffset, v);
}
std::uint8_t BbsUser::DateFormat() const {
  return GetU8(bytes, kDateFormatOffset);
}
void BbsUser::SetDateFormat(std::uint8_t v) {
  PutU8(bytes, kDateFormatOffset, v);
}
std::uint8_t BbsUser::Protocol() const {
  return GetU8(bytes, kProtocolOffset);
}
void BbsUser::SetProtocol(std::uint8_t v) {
  PutU8(bytes, kProtocolOffset, v);
}

std::string PbUser::Name() const {
  return GetZeroText(bytes, kNameOffset, kNameField);
}
void PbUser::SetName(std::string_view name) {
  PutZeroText(bytes, kNameOffset, kNameField, name);
}
std::string PbUser::Password() const {
  return GetZeroText(bytes, kPasswordOffset, kPasswordField);
}
void PbUser::SetPassword(std::string_view password) {
  PutZeroText(bytes, kPasswordOffset, kPasswordField, password);
}
std::int16_t PbUser::LogLevel() const {
  return platform::GetI16(bytes, kLogLevelOffset);
}
void PbUser::SetLogLevel(std::int16_t v) {
  platform::PutI16(bytes, kLogLevelOffset, v);
}
std::uint32_t PbUser::ExFlagsOn() const {
  return GetU32(bytes, kExFlagsOnOffset);
}
void PbUser::SetExFlagsOn(std::uint32_t v) {
  PutU32(bytes, kExFlagsOnOffset, v);
}
std::uint32_t PbUser::ExFlagsOff() const {
  return GetU32(bytes, kExFlagsOffOffset);
}
void PbUser::SetExFlagsOff(std::uint32_t v) {
  PutU32(bytes, kExFlagsOffOffset, v);
}
std::uint8_t PbUser::Attributes3() const {
  return GetU8(bytes, kAttributes3Offset);
}
void PbUser::SetAttributes3(std::uint8_t v) {
  PutU8(bytes, kAttributes3Offset, v);
}

std::uint32_t BbsIndexEntry::NameCrc() const {
  return GetU32(bytes, 0);
}
void BbsIndexEntry::SetNameCrc(std::uint32_t crc) {
  PutU32(bytes, 0, crc);
}
std::uint32_t BbsIndexEntry::AliasCrc() const {
  return GetU32(bytes, 4);
}
void BbsIndexEntry::SetAliasCrc(std::uint32_t crc) {
  PutU32(bytes, 4, crc);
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
  while (!text.empty()) {
    std::size_t n = std::min(text.size(), sizeof bytes);
    std::copy_n(text.begin(), n, bytes);
    crc = CrcOf(crc, bytes, n);
    text.remove_prefix(n);
  }
  return crc;
}

std::uint32_t BbsNameCrc(std::string_view name) {
  std::uint32_t crc = 0xFFFFFFFFu;
  unsigned char bytes[64];
  while (!name.empty()) {
    std::size_t n = std::min(name.size(), sizeof bytes);
    for (std::size_t i = 0; i < n; ++i) {
      // Only a to z have capitals, as UpperText has it.
      auto c = static_cast<unsigned char>(name[i]);
      bytes[i] = c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
    }
    crc = CrcOf(crc, bytes, n);
    name.remove_prefix(n);
  }
  return crc;
}

std::string GetZeroText(std::span<const std::uint8_t> b, std::size_t off, std::size_t field) {
  std::string text;
  for (std::size_t i = 0; i < field && b[off + i] != 0; ++i) text.push_back(char(b[off + i]));
  return text;
}

void PutZeroText(std::span<std::uint8_t> b, std::size_t off, std::size_t field,
                 std::string_view text) {
  std::size_t n = std::min(text.size(), field - 1);
  std::fill_n(b.begin() + off, field, 0);
  std::copy_n(text.begin(), n, b.begin() + off);
}

}  // namespace converter
