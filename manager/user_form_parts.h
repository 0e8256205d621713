#pragma once
// What the user information screen and the add-user screen draw and check
// alike.

#include <cstdint>
#include <string>
#include <string_view>

#include "kit/forms.h"

namespace manager {

// A function key's name in yellow, then its text in the current colours.
std::string KeyText(std::string_view key, std::string_view text);

// " System Operator " in white on blue.
std::string SysopBanner();
inline constexpr int kBannerWidth = 17;

// "European date format DD-MM-YYYY" or "USA date format MM-DD-YYYY".
std::string DateHint();

// A zeroed field with the values every field of these forms sets.
kit::FormField MakeField(std::string text, int column, int row, int maxLength, int span, bool date,
                         const kit::CharSet& allowed, std::string hint);

// Whether the user name leaves room in the 35 characters of a Name for the
// whole tag of the site; a tag cut short would read back as an ordinary
// user with a damaged name.
bool SiteTagFits(std::string_view userName, int site);
// The status line's refusal when it does not.
std::string NoRoomForTag(int site);

// The text of a field, "" when the form has no such field.
std::string FieldText(const kit::Form& form, int number);
// Sets a field's text and writes it at its place in the current colours.
void ShowFieldText(kit::Form& form, int number, std::string_view text);

// Checks the Security field when the form leaves it: a value beyond 16 bits
// is refused and the field gets back `before`. True when it was refused.
bool RefuseBadSecurity(kit::Form& form, int number, const std::string& before);

}  // namespace manager
