#pragma once
// One record of Synchronet's user/user.tab: 1,000 bytes, 68 fields each
// ended by a TAB, the rest TAB padding, an LF at byte 999. A field is changed
// in place: the bytes of every other field, and whatever stands behind the
// last one, stay as they were, only moved along by the change of length.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace converter::synchronet {

inline constexpr std::size_t kUserRecordSize = 1000;
inline constexpr std::size_t kUserFieldCount = 68;

enum class UserField : std::uint8_t {
  kId,
  kAlias,
  kName,
  kHandle,
  kNote,
  kIpAddress,
  kHost,
  kNetmail,
  kAddress,
  kLocation,
  kZipCode,
  kPhone,
  kBirth,
  kGender,
  kComment,
  kConnection,
  kMisc,
  kQwk,
  kChat,
  kRows,
  kCols,
  kXedit,
  kShell,
  kTmpExt,
  kProt,
  kCurSub,
  kCurDir,
  kCurXtrn,
  kLogonTime,
  kNsTime,
  kLastOn,
  kFirstOn,
  kLogons,
  kLToday,
  kTimeOn,
  kTToday,
  kTLast,
  kPosts,
  kEmails,
  kFbacks,
  kEToday,
  kPToday,
  kUlb,
  kUls,
  kDlb,
  kDls,
  kDlCps,
  kPass,
  kPwMod,
  kLevel,
  kFlags1,
  kFlags2,
  kFlags3,
  kFlags4,
  kExempt,
  kRest,
  kCdt,
  kFreeCdt,
  kMin,
  kTExtra,
  kExpire,
  kLeech,
  kMail,
  kLang,
  kDelDate,
  kDToday,
  kBToday,
  kReset,
};

// The field's name as the BBS's tools show it ("ALIAS").
std::string_view FieldName(UserField field);
// How much of the field the BBS reads; 0 for no limit of its own.
std::size_t FieldLength(UserField field);

// MISC bits.
inline constexpr std::uint32_t kMiscDeleted = 0x1;
inline constexpr std::uint32_t kMiscInactive = 0x40;
// LEVEL is one byte at the BBS.
inline constexpr int kHighestLevel = 99;

enum class FieldWrite {
  kWritten,
  kBadCharacter,  // a TAB or an LF, which would move every later field
  kTooLong,       // longer than the BBS reads the field
  kNoRoom,        // the record holds no more
  kNoField,       // a damaged record, short of some of the 68 TABs
};

class UserTabRecord {
 public:
  // A new user's record: every field empty.
  UserTabRecord();
  explicit UserTabRecord(const std::array<std::uint8_t, kUserRecordSize>& bytes) : bytes_(bytes) {}

  const std::array<std::uint8_t, kUserRecordSize>& Bytes() const { return bytes_; }

  // The field as the BBS reads it: cut at its length; empty when missing.
  std::string Field(UserField field) const;
  FieldWrite SetField(UserField field, std::string_view value);

  // MISC as a number (lower-case hexadecimal, 0 when empty or not a number).
  std::uint32_t Misc() const;
  FieldWrite SetMisc(std::uint32_t misc);
  // LEVEL, decimal; 0 when empty or not a number.
  int Level() const;

 private:
  // Where the field starts and how long it is; nullopt without its TAB.
  struct Span {
    std::size_t at, length;
  };
  std::optional<Span> Locate(UserField field) const;
  // The bytes of the fields, where the TAB padding of the end begins.
  std::size_t UsedBytes() const;
  std::array<std::uint8_t, kUserRecordSize> bytes_;
};

// Dates as the BBS writes them: "CCYYMMDDThhmmssZ", in UTC.
std::string DateText(std::int64_t utcSeconds);
// nullopt for an empty or malformed date.
std::optional<std::int64_t> ParseDate(std::string_view text);

// FLAGS1-4, EXEMPT and REST: the letter A..Z at its own place among 26
// characters ("AB" then 24 blanks). Letters are taken from `letters` in any
// case and order; nullopt when it holds anything but letters and blanks.
std::optional<std::string> FlagsText(std::string_view letters);

}  // namespace converter::synchronet
