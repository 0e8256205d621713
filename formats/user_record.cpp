/*
 * Holds the rules of a user record that go beyond its layout: key encoding, name order and the
 * site operator mark inside the key. ReadSiteOperator joins them by decoding the key, testing the
 * mark against the attribute, and only then splitting the tag from the name. The functions that
 * test, add or drop a mark expect a decoded key.
 */
#include "formats/user_record.h"

#include <algorithm>
#include <array>

#include "formats/site_tag.h"
#include "kit/keys.h"
#include "kit/text_dates.h"
#include "platform/bytes.h"

namespace formats {
std::string UpdateActionText(int action) {
  static const std::array<const char*, 6> texts = {"Do not update user inf",    "Normal update",
                                                   "Registered normal update",  "Renew user inf",
                                                   "Registered renew user inf", "Delete user"};
  if (action < 0 || action >= static_cast<int>(texts.size())) return {};
  return texts[action];
}

kit::UserKey UserRecord::DecodedKey() const {
  return static_cast<kit::UserKey>(kit::DecodeNumber(static_cast<std::uint32_t>(StoredKey()), 4));
}

void UserRecord::EncodeKey(kit::UserKey key) {
  SetStoredKey(static_cast<std::int32_t>(kit::EncodeNumber(static_cast<std::uint32_t>(key), 4)));
}

bool NameSortsBefore(std::string_view a, std::string_view b) {
  return kit::UpperText(a) < kit::UpperText(b);
}

bool SameName(std::string_view a, std::string_view b) {
  return kit::UpperText(a) == kit::UpperText(b);
}

int CompareStoredName(const UserRecord& record, std::string_view upperName) {
  const auto name = UserRecord::NameBytes(UserRecord::RecordSpan(record.bytes()));
  const std::size_t length = name.size();
  const std::size_t common = std::min(length, upperName.size());
  for (std::size_t i = 0; i < common; ++i) {
    std::uint8_t c = name[i];
    // UpperText's rule, a byte at a time.
    if (c >= 'a' && c <= 'z') c = static_cast<std::uint8_t>(c - 'a' + 'A');
    // char may be signed; as unsigned bytes, 0x80 sorts after 'Z', which matches the order
    // NameSortsBefore gives.
    const auto other = static_cast<std::uint8_t>(upperName[i]);
    if (c != other) return c < other ? -1 : 1;
  }
  // The common part is equal, so the shorter name comes first: "Ann" against "ANN SMITH" compares
  // 3 with 9 and gives -1.
  if (length == upperName.size()) return 0;
  return length < upperName.size() ? -1 : 1;
}

bool HasSiteOperatorMark(kit::UserKey decodedKey, std::uint8_t attribute) {
  return attribute >= kNormalUpdate && attribute <= kRenewUser && decodedKey < 10000000 &&
         CarriesSysopMark(decodedKey);
}

SiteOperatorView ReadSiteOperator(const UserRecord& stored) {
  SiteOperatorView view;
  view.userName = stored.Name();
  // Without the mark a "%" is part of an ordinary name, so "Ann%12%" stays whole.
  if (!HasSiteOperatorMark(stored.DecodedKey(), stored.Attribute())) return view;
  const SiteTagParts parts = ParseSiteTag(view.userName);
  if (!parts.tagged) return view;
  view.userName = parts.userName;
  view.siteOperator = parts.complete;
  view.site = parts.complete ? parts.site : 0;
  return view;
}

kit::UserKey AddSysopMark(kit::UserKey decodedKey) {
  return decodedKey + kSysopMark;
}

kit::UserKey DropStaleSysopMark(kit::UserKey decodedKey, std::uint8_t attribute,
                                bool siteOperator) {
  // Attributes 3 to 5, whereas HasSiteOperatorMark accepts 1 to 3; only 3 falls in both ranges.
  const bool dropsMark = attribute >= kRenewUser && attribute <= kDeleteUser;
  if (!siteOperator && dropsMark && CarriesSysopMark(decodedKey)) return decodedKey - kSysopMark;
  return decodedKey;
}

}  // namespace formats
