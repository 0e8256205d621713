#pragma once
// ProBoard's user records as this system uses them. ProBoard owns the files;
// only the named fields are read or written, every other byte is carried
// through unchanged (and is zero in a record we create).

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "formats/record_field.h"

namespace formats {

inline constexpr std::size_t kBbsUserSize = 1016;
inline constexpr std::size_t kPbUserSize = 711;
inline constexpr std::size_t kBbsIndexEntrySize = 8;
inline constexpr std::size_t kBbsUserXiSize = 200;
inline constexpr std::size_t kBbsLastReadSize = 400;

// The five user files of a ProBoard BBS, all in its user-file directory,
// record k of each belonging to the same user. Every table of them follows
// this order, the rollback journal's included.
inline constexpr std::size_t kUserFileCount = 5;
enum UserFileNumber : std::size_t { kUsersFile, kPbUsersFile, kIndexFile, kXiFile, kLastReadFile };
inline constexpr std::array<const char*, kUserFileCount> kUserFileNames = {
    "USERS.BBS", "USERSPB.BBS", "USERSIDX.BBS", "USERSXI.BBS", "LASTREAD.BBS"};
inline constexpr std::array<std::size_t, kUserFileCount> kUserFileRecordSizes = {
    kBbsUserSize, kPbUserSize, kBbsIndexEntrySize, kBbsUserXiSize, kBbsLastReadSize};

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
  static constexpr std::size_t kXIrecordOffset = 962;
  static constexpr std::size_t kNameMax = 35;
  static constexpr std::size_t kSubDateMax = 8;

  FORMATS_FIELD(Name, formats::LengthText<kNameMax>, kNameOffset)
  // The Name's characters straight in a record's bytes (a length byte above
  // 35 counts as 35), for a pass over a whole USERS.BBS.
  static std::span<const std::uint8_t> NameBytes(std::span<const std::uint8_t> record) {
    return record.subspan(kNameOffset + 1, std::min<std::size_t>(record[kNameOffset], kNameMax));
  }
  FORMATS_FIELD(Alias, formats::LengthText<kNameMax>, kAliasOffset)
  static std::span<const std::uint8_t> AliasBytes(std::span<const std::uint8_t> record) {
    return record.subspan(kAliasOffset + 1, std::min<std::size_t>(record[kAliasOffset], kNameMax));
  }
  FORMATS_FIELD(PasswordCrc, formats::U32, kPasswordCrcOffset)
  FORMATS_FIELD(Attributes1, formats::U8, kAttributes1Offset)
  FORMATS_FIELD(Attributes2, formats::U8, kAttributes2Offset)
  bool Deleted() const;
  void SetDeleted(bool deleted);
  // Flag byte i (0..3) lies at offset 436 + i.
  FORMATS_FIELD(Flags, formats::ByteArray<4>, kFlagsOffset)
  FORMATS_FIELD(Pending, formats::I32, kPendingOffset)
  FORMATS_FIELD(Security, formats::U16, kSecurityOffset)
  FORMATS_FIELD(ScreenLength, formats::U16, kScreenLengthOffset)
  FORMATS_FIELD(Group, formats::U16, kGroupOffset)
  // "MM-DD-YY".
  FORMATS_FIELD(SubDate, formats::LengthText<kSubDateMax>, kSubDateOffset)
  FORMATS_FIELD(Language, formats::U8, kLanguageOffset)
  FORMATS_FIELD(DateFormat, formats::U8, kDateFormatOffset)
  FORMATS_FIELD(Protocol, formats::U8, kProtocolOffset)
  // The user's record in USERSXI.BBS, counted from 0: in a sound base his
  // own record number, as the BBS's fix and pack tools set it.
  FORMATS_FIELD(XIrecord, formats::U32, kXIrecordOffset)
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

  FORMATS_FIELD(Name, formats::ZeroText<kNameField>, kNameOffset)
  FORMATS_FIELD(Password, formats::ZeroText<kPasswordField>, kPasswordOffset)
  FORMATS_FIELD(LogLevel, formats::I16, kLogLevelOffset)
  FORMATS_FIELD(ExFlagsOn, formats::U32, kExFlagsOnOffset)
  FORMATS_FIELD(ExFlagsOff, formats::U32, kExFlagsOffOffset)
  FORMATS_FIELD(Attributes3, formats::U8, kAttributes3Offset)
};

// One record of USERSIDX.BBS.
struct BbsIndexEntry {
  std::array<std::uint8_t, kBbsIndexEntrySize> bytes{};

  FORMATS_FIELD(NameCrc, formats::U32, 0)
  FORMATS_FIELD(AliasCrc, formats::U32, 4)
};

// ProBoard's checksum: the CRC-32 register after the last byte, without the
// final complement. Names are upper-cased (UpperText) by the caller.
std::uint32_t BbsCrc(std::string_view text);
// BbsCrc(UpperText(name)) without the copy: the checksum by which the index
// knows a name.
std::uint32_t BbsNameCrc(std::string_view name);
std::uint32_t BbsNameCrc(std::span<const std::uint8_t> name);

}  // namespace formats
