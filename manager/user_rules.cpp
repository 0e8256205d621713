#include "manager/user_rules.h"

#include <algorithm>

#include "formats/site_tag.h"
#include "kit/text_dates.h"

namespace manager {

using formats::kMaxNameLength;
using formats::kSysopMark;
using formats::UserRecord;

namespace {

bool IsLower(char c) {
  return c >= 'a' && c <= 'z';
}
bool IsUpper(char c) {
  return c >= 'A' && c <= 'Z';
}

}  // namespace

std::string CapitalizedName(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  for (std::size_t i = 0; i < text.size(); ++i) {
    char& c = text[i];
    if (i == 0 || text[i - 1] == ' ') {
      if (IsLower(c)) c = static_cast<char>(c - 'a' + 'A');
    } else if (IsUpper(c)) {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return text;
}

bool SiteTagFits(std::string_view userName, int site) {
  return userName.size() + formats::SiteTag(site).size() <= kMaxNameLength;
}

std::string NoRoomForTag(int site) {
  return "Name too long for the site tag " + formats::SiteTag(site) + "; not changed";
}

bool OperatorActionAllowed(std::uint8_t action) {
  return action >= formats::kNormalUpdate && action <= formats::kRenewUser;
}

std::string OperatorActionRefused(std::uint8_t action) {
  return "a site operator's update action is 1..3, not " + std::to_string(action);
}

std::string BbsName(std::string_view name) {
  return kit::UpperText(kit::StripSiteTag(name));
}

bool SameBbsName(const UserRecord& stored, std::string_view bbsName) {
  const auto bytes = UserRecord::NameBytes(UserRecord::RecordSpan(stored.bytes()));
  if (std::find(bytes.begin(), bytes.end(), '%') == bytes.end()) {
    return formats::CompareStoredName(stored, bbsName) == 0;
  }
  return BbsName(stored.Name()) == bbsName;
}

std::string TrimmedName(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

UserRecord NewUserRecord(const UserRecord& values, std::string name, bool sysop, int site) {
  UserRecord user = values;
  if (name.size() > kMaxNameLength) name.resize(kMaxNameLength);
  kit::UserKey key = kit::NewUserKey(name);
  if (sysop) {
    name = formats::WithSiteTag(kit::StripSiteTag(name), site);
    key += kSysopMark;
  }
  user.SetName(name);
  user.SetStoredKey(key);
  user.SetLastUpdate(kit::Today());
  return user;
}

UserEdit OpenUserEdit(const UserRecord& stored) {
  UserEdit edit;
  edit.user = stored;
  edit.user.SetStoredKey(stored.DecodedKey());
  if (formats::HasSiteOperatorMark(stored.DecodedKey(), stored.Attribute())) {
    const formats::SiteOperatorView view = formats::ReadSiteOperator(stored);
    edit.marked = true;
    edit.user.SetName(view.userName);
    edit.sysop = view.siteOperator;
    edit.site = static_cast<std::int16_t>(view.site);
  }
  return edit;
}

kit::UserKey WithSysopMark(kit::UserKey decodedKey, bool on) {
  // Dividing by kSysopMark gives 1 for a key without the mark and 2 for one with it; with another
  // quotient the key stays as it is.
  if (!on && decodedKey / kSysopMark == 2) return decodedKey - kSysopMark;
  if (on && decodedKey / kSysopMark == 1) return formats::AddSysopMark(decodedKey);
  return decodedKey;
}

UserRecord RecordToSave(UserRecord& user, bool sysop, int site) {
  user.SetStoredKey(formats::DropStaleSysopMark(user.StoredKey(), user.Attribute(), sysop));
  UserRecord toSave = user;
  if (sysop) toSave.SetName(formats::WithSiteTag(kit::StripSiteTag(user.Name()), site));
  return toSave;
}

}  // namespace manager
