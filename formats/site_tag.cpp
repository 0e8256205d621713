/*
 * Appends a site number to a Name as a tag and takes such a Name apart again, reporting how much
 * of the tag a cut has left.
 */
#include "formats/site_tag.h"

#include <algorithm>

#include "formats/user_record.h"
#include "kit/text_dates.h"

namespace formats {
namespace {

// The characters of a tag that follow its first "%".
constexpr std::size_t kTagTail = 4;

bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string SiteTag(int site) {
  return "%" + kit::NumberText(site) + "%";
}

std::string WithSiteTag(std::string_view userName, int site) {
  std::string name = std::string(userName) + SiteTag(site);
  if (name.size() > kMaxNameLength) name.resize(kMaxNameLength);
  return name;
}

// Each early return keeps the defaults, site 0 and wellFormedSite -1.
SiteTagParts ParseSiteTag(std::string_view name) {
  SiteTagParts parts;
  parts.userName = kit::StripSiteTag(name);
  const std::size_t percent = name.find('%');
  if (percent == std::string_view::npos) return parts;
  parts.tagged = true;
  const std::string_view tail = name.substr(percent + 1, kTagTail);
  const std::size_t close = tail.find('%');
  if (close == std::string_view::npos) return parts;
  parts.complete = true;
  parts.site = kit::TextToNumber(tail.substr(0, close));
  std::string digits(tail);
  digits.erase(close, 1);
  // At most three characters are left here, so std::stoi cannot overflow. "%12%" gives 12; "%12%x"
  // leaves "12x", so wellFormedSite stays -1 although site is 12.
  if (AllDigits(digits)) parts.wellFormedSite = std::stoi(digits);
  return parts;
}

}  // namespace formats
