#pragma once
// The site tag of a site operator's Name: "%", his site's number in decimal
// and "%" behind the user name, the whole cut to the 35 characters of a Name.
// Reading it back, the tag is the first "%" and the four characters after it,
// wherever that "%" stands and however many characters are left (fewer at the
// end of a cut Name); the user name is the Name without them.

#include <string>
#include <string_view>

namespace formats {

std::string SiteTag(int site);
std::string WithSiteTag(std::string_view userName, int site);

struct SiteTagParts {
  std::string userName;   // the Name less the tag (kit::StripSiteTag)
  bool tagged = false;    // the Name holds a "%"
  bool complete = false;  // ... and a second one among the four characters after it
  // A complete tag's characters before the second "%" read as a number, 0
  // when they are not one: how USERS.TDB reads its site operators.
  int site = 0;
  // The four characters less the second "%" when they are decimal digits and
  // nothing else, -1 otherwise: the converter gives a tag it cannot read no
  // operator site.
  int wellFormedSite = -1;
};
SiteTagParts ParseSiteTag(std::string_view name);

}  // namespace formats
