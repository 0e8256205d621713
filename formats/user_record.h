#pragma once
// One user of USERS.TDB: 51 bytes, back to back in the file, no header.
//
//   0  36  Name        length byte 0..35 + characters
//  36   4  LastUpdate  PackedDate
//  40   4  SubDate     PackedDate
//  44   4  UserKey     EncodeNumber form in the file
//  48   2  Security
//  50   1  Attribute   UpdateAction

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "formats/record_field.h"
#include "kit/keys.h"
#include "kit/text_dates.h"

namespace formats {

// The administrator's database, in the current directory of the manager and
// of the importer.
inline constexpr const char* kUserDatabaseName = "USERS.TDB";

inline constexpr std::size_t kUserRecordSize = 51;
inline constexpr std::size_t kMaxNameLength = 35;

// What the site converter does with the user; the manager writes 0..5 only,
// a reader carries any other value as stored.
enum UpdateAction : std::uint8_t {
  kDoNotUpdate = 0,
  kNormalUpdate = 1,
  kRegisteredNormalUpdate = 2,
  kRenewUser = 3,
  kRegisteredRenewUser = 4,
  kDeleteUser = 5,
};

// "Do not update user inf" .. "Delete user"; empty for values above 5.
std::string UpdateActionText(int action);

// Added to a site operator's key; BaseUserKey takes it off again.
inline constexpr kit::UserKey kSysopMark = 1000000;

// A decoded key of 2000000..2999999, whatever the record says besides.
constexpr bool CarriesSysopMark(kit::UserKey decodedKey) {
  return decodedKey / kSysopMark == 2;
}

class UserRecord {
 public:
  using Bytes = std::array<std::uint8_t, kUserRecordSize>;

  // The fields' places in the record.
  static constexpr std::size_t kNameOffset = 0;
  static constexpr std::size_t kLastUpdateOffset = 36;
  static constexpr std::size_t kSubDateOffset = 40;
  static constexpr std::size_t kUserKeyOffset = 44;
  static constexpr std::size_t kSecurityOffset = 48;
  static constexpr std::size_t kAttributeOffset = 50;

  // The stored bytes of a field straight in a record's bytes, for code that
  // goes through a great many records without making a UserRecord of each.
  using RecordSpan = std::span<const std::uint8_t, kUserRecordSize>;
  // The Name's characters (a length byte above 35 counts as 35).
  static constexpr std::span<const std::uint8_t> NameBytes(RecordSpan record) {
    const std::size_t length =
        record[kNameOffset] < kMaxNameLength ? record[kNameOffset] : kMaxNameLength;
    return record.subspan(kNameOffset + 1, length);
  }
  static constexpr std::span<const std::uint8_t, 4> SubDateBytes(RecordSpan record) {
    return record.subspan<kSubDateOffset, 4>();
  }
  static constexpr std::span<const std::uint8_t, 4> UserKeyBytes(RecordSpan record) {
    return record.subspan<kUserKeyOffset, 4>();
  }
  static constexpr std::span<const std::uint8_t, 2> SecurityBytes(RecordSpan record) {
    return record.subspan<kSecurityOffset, 2>();
  }
  static constexpr std::span<const std::uint8_t, 1> AttributeBytes(RecordSpan record) {
    return record.subspan<kAttributeOffset, 1>();
  }

  UserRecord() = default;
  explicit UserRecord(const Bytes& bytes) : bytes_(bytes) {}

  Bytes& bytes() { return bytes_; }
  const Bytes& bytes() const { return bytes_; }

  // A length byte above 35 reads as 35.
  std::string Name() const;
  // Cut to 35 characters; the bytes behind the new length are zeroed, as in a
  // new record.
  void SetName(std::string_view name);

  FORMATS_FIELD(LastUpdate, formats::I32, kLastUpdateOffset)  // a kit::PackedDate
  FORMATS_FIELD(SubDate, formats::I32, kSubDateOffset)        // a kit::PackedDate

  // The key field as it stands: encoded in a record read from the file,
  // decoded in a record handed to InsertUser or SaveUserRecord.
  FORMATS_FIELD(UserKey, formats::I32, kUserKeyOffset)
  // For a record in file form: DecodeNumber / EncodeNumber of the field.
  kit::UserKey DecodedUserKey() const;
  void SetDecodedUserKey(kit::UserKey key);

  FORMATS_FIELD(Security, formats::U16, kSecurityOffset)
  FORMATS_FIELD(Attribute, formats::U8, kAttributeOffset)

  friend bool operator==(const UserRecord&, const UserRecord&) = default;

 private:
  Bytes bytes_{};
};

// Name order of USERS.TDB: UpperText of the whole Name (SiteTag included),
// byte by byte, a prefix first.
bool NameSortsBefore(std::string_view a, std::string_view b);
bool SameName(std::string_view a, std::string_view b);
// The record's Name upper-cased, compared with an already upper-cased name:
// negative, zero or positive. Copies nothing, for scans of the whole file.
int CompareStoredName(const UserRecord& record, std::string_view upperName);

// Attribute 1, 2 or 3 and a decoded key 2000000..2999999.
bool HasSiteOperatorMark(kit::UserKey decodedKey, std::uint8_t attribute);

// How a stored record reads: a site operator's when it has the mark, a "%" in
// the Name and a complete tag; the user name is the Name without the tag
// whenever the mark and a "%" are there (site 0 for an incomplete tag).
struct SiteOperatorView {
  bool siteOperator = false;
  std::string userName;
  int site = 0;
};
SiteOperatorView ReadSiteOperator(const UserRecord& stored);

kit::UserKey AddSysopMark(kit::UserKey decodedKey);

// The decoded key a record is written with: an ordinary user whose Attribute
// is 3, 4 or 5 loses a sysop mark he still carries.
kit::UserKey KeyForWriting(kit::UserKey decodedKey, std::uint8_t attribute, bool siteOperator);

}  // namespace formats
