#pragma once
// One user of USERS.TDB: 51 bytes, back to back in the file, no header; the
// fields lie as UserRecord's FORMATS_FIELD lines give them.

#include <algorithm>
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
  using RecordSpan = std::span<const std::uint8_t, kUserRecordSize>;

  UserRecord() = default;
  explicit UserRecord(const Bytes& bytes) : bytes_(bytes) {}

  Bytes& bytes() { return bytes_; }
  const Bytes& bytes() const { return bytes_; }

  // A length byte above 35 reads as 35; a new Name is cut to 35 characters
  // and the bytes behind it are zeroed, as in a new record.
  FORMATS_FIELD(Name, ClearedLengthText<kMaxNameLength>, 0)
  FORMATS_FIELD(LastUpdate, I32, 36)  // a kit::PackedDate
  FORMATS_FIELD(SubDate, I32, 40)     // a kit::PackedDate
  // The key field as it stands: in EncodeNumber form in a record read from
  // or written to the file, the plain key in a record handed to InsertUser
  // or SaveUserRecord, which encode it.
  FORMATS_FIELD(StoredKey, I32, 44)
  FORMATS_FIELD(Security, U16, 48)
  FORMATS_FIELD(Attribute, U8, 50)  // the UpdateAction

  // For a record in file form: the key field decoded, and a key put into it
  // encoded.
  kit::UserKey DecodedKey() const;
  void EncodeKey(kit::UserKey key);

  // The Name's characters straight in a record's bytes (a length byte above
  // 35 counts as 35), for code that goes through a great many records without
  // making a UserRecord of each, as NameField and the others give theirs.
  static constexpr std::span<const std::uint8_t> NameBytes(RecordSpan record) {
    const auto field = NameField::In(record);
    return field.subspan(1, std::min<std::size_t>(field[0], kMaxNameLength));
  }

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

// The decoded key a record is written with: an ordinary user (not
// `siteOperator`) whose Attribute is 3, 4 or 5 loses a sysop mark he still
// carries.
kit::UserKey DropStaleSysopMark(kit::UserKey decodedKey, std::uint8_t attribute, bool siteOperator);

}  // namespace formats
