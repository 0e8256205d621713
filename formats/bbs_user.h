#pragma once
// ProBoard's user records as this system uses them. ProBoard owns the files;
// only the named fields are read or written, every other byte is carried
// through unchanged (and is zero in a record we create).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace converter {

inline constexpr std::size_t kBbsUserSize = 1016;
inline constexpr std::size_t kPbUserSize = 711;
inline constexpr std::size_t kBbsIndexEntrySize = 8;
inline constexpr std::size_t kBbsUserXiSize = 200;
inline constexpr std::size_t kBbsLastReadSize = 400;

// One record of USERS.BBS (the layout ProBoard shares with Remote Access).
struct BbsUser {
  std::array<std::uint8_t, kBbsUserSize> bytes{};

  static constexpr std::size_t kNameOffset = 0;     // length-prefixed, 35
  static constexpr std::size_t kAliasOffset = 266;  // length-prefixed, 35
  static constexpr std::size_t kPasswordCrcOffset = 383;
  static constexpr std::size_t kAttributes1Offset = 434;  // bit 0 "Deleted"
  static constexpr std::size_t kAttributes2Offset = 435;
  static constexpr std::size_t kFlagsOffset = 436;  // four flag bytes
  static constexpr std::size_t kPendingOffset = 444;
  static constexpr std::size_t kSecurityOffset = 450;
  static constexpr std::size_t kScreenLengthOffset = 482;
  static constexpr std::size_t kGroupOffset = 485;
  static constexpr std::size_t kSubDateOffset = 905;  // length-prefixed, 8
  static constexpr std::size_t kLanguageOffset = 915;
  static constexpr std::size_t kDateFormatOffset = 916;
  static constexpr std::size_t kProtocolOffset = 957;
  static constexpr std::size_t kNameMax = 35;
  static constexpr std::size_t kSubDateMax = 8;

  std::string Name() const;
  void SetName(std::string_view name);
  std::string Alias() const;
  void SetAlias(std::string_view alias);
  std::uint32_t PasswordCrc() const;
  void SetPasswordCrc(std::uint32_t crc);
  std::uint8_t Attributes1() const;
  void SetAttributes1(std::uint8_t v);
  std::uint8_t Attributes2() const;
  void SetAttributes2(std::uint8_t v);
  bool Deleted() const;
  void SetDeleted(bool deleted);
  // Flag byte i (0..3) lies at offset 436 + i.
  std::array<std::uint8_t, 4> Flags() const;
  void SetFlags(const std::array<std::uint8_t, 4>& flags);
  std::int32_t Pending() const;
  void SetPending(std::int32_t v);
  std::uint16_t Security() const;
  void SetSecurity(std::uint16_t v);
  std::uint16_t ScreenLength() const;
  void SetScreenLength(std::uint16_t v);
  std::uint16_t Group() const;
  void SetGroup(std::uint16_t v);
  // "MM-DD-YY".
  std::string SubDate() const;
  void SetSubDate(std::string_view shortDate);
  std::uint8_t Language() const;
  void SetLanguage(std::uint8_t v);
  std::uint8_t DateFormat() const;
  void SetDateFormat(std::uint8_t v);
  std::uint8_t Protocol() const;
  void SetProtocol(std::uint8_t v);
};

// One record of USERSPB.BBS, ProBoard's extension of the user record.
struct PbUser {
  std::array<std::uint8_t, kPbUserSize> bytes{};

  static constexpr std::size_t kNameOffset = 0;  // zero-terminated in 36
  static constexpr std::size_t kNameField = 36;
  static constexpr std::size_t kPasswordOffset = 104;  // zero-terminated in 16
  static constexpr std::size_t kPasswordField = 16;
  static constexpr std::size_t kLogLevelOffset = 135;
  static constexpr std::size_t kExFlagsOnOffset = 164;
  static constexpr std::size_t kExFlagsOffOffset = 168;
  static constexpr std::size_t kAttributes3Offset = 172;

  std::string Name() const;
  void SetName(std::string_view name);
  std::string Password() const;
  void SetPassword(std::string_view password);
  std::int16_t LogLevel() const;
  void SetLogLevel(std::int16_t v);
  std::uint32_t ExFlagsOn() const;
  void SetExFlagsOn(std::uint32_t v);
  std::uint32_t ExFlagsOff() const;
  void SetExFlagsOff(std::uint32_t v);
  std::uint8_t Attributes3() const;
  void SetAttributes3(std::uint8_t v);
};

// One record of USERSIDX.BBS.
struct BbsIndexEntry {
  std::array<std::uint8_t, kBbsIndexEntrySize> bytes{};

  std::uint32_t NameCrc() const;
  void SetNameCrc(std::uint32_t crc);
  std::uint32_t AliasCrc() const;
  void SetAliasCrc(std::uint32_t crc);
};

// ProBoard's checksum: the CRC-32 register after the last byte, without the
// final complement. Names are upper-cased (UpperText) by the caller.
std::uint32_t BbsCrc(std::string_view text);
// BbsCrc(UpperText(name)) without the copy: the checksum by which the index
// knows a name.
std::uint32_t BbsNameCrc(std::string_view name);

// Zero-terminated text in a field of `field` bytes: at most field - 1
// characters are written and the rest of the field is zeroed.
std::string GetZeroText(std::span<const std::uint8_t> b, std::size_t off, std::size_t field);
void PutZeroText(std::span<std::uint8_t> b, std::size_t off, std::size_t field,
                 std::string_view text);

}  // namespace converter
