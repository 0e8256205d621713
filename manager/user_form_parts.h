#pragma once
// What the manager's forms draw and check alike, in one place: the texts and
// fields they share, the checked form that all of them are, and the user
// form that the add-user screen and the user information screen both are -
// Sub Date, Security and Site # with the keys F2 (a level) and F3 (site
// operator or not).

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "formats/user_record.h"
#include "kit/colors.h"
#include "kit/forms.h"
#include "kit/screen.h"
#include "manager/user_rules.h"

namespace manager {

// A function key's name in yellow, then its text in the current colours.
std::string KeyText(std::string_view key, std::string_view text);

// Function keys with their texts, each at its place in the window.
struct KeyLabel {
  int x, y;
  const char* key;
  const char* text;
};
void DrawKeyLabels(std::initializer_list<KeyLabel> labels);

// " System Operator " in white on blue.
std::string SysopBanner();
inline constexpr int kBannerWidth = 17;

// "European date format DD-MM-YYYY" or "USA date format MM-DD-YYYY".
std::string DateHint();

// A zeroed field with the values every field of these forms sets.
kit::FormField MakeField(std::string text, int column, int row, int maxLength, int span, bool date,
                         const kit::CharSet& allowed, std::string hint);

// The text of a field, "" when the form has no such field.
std::string FieldText(const kit::Form& form, int number);
// Sets a field's text and writes it at its place in the current colours.
void ShowFieldText(kit::Form& form, int number, std::string_view text);

// Checks the Security field when the form leaves it: a value beyond 16 bits
// is refused and the field gets back `before`. True when it was refused.
bool RefuseBadSecurity(kit::Form& form, int number, const std::string& before);

// A form of the manager: entering a field shows its hint (or a notice posted
// since) on the status line, and a typed value refused on leaving a field
// gets back the text the field had when it was entered.
class CheckedForm : public kit::Form {
 public:
  void OnEnterField() override;

 protected:
  // Refuses a Security beyond 16 bits in field `number`.
  void CheckSecurity(int number);

  // The current field's text when the form entered it.
  std::string enteredText_;
  // Set when leaving the field refused its value: the key that left it does
  // not act on the old one.
  bool refusedNow_ = false;
};

// The frame both user screens stand in.
inline constexpr kit::BoxLook kUserScreenLook{
    .frame = kit::color::kWhite, .fill = kit::color::kLightGrey, .shadow = true};

// Where a user screen has the fields both screens share, in its window: the
// rows of Sub Date, Security and Site #, and where the site operator banner
// stands.
struct UserFormLayout {
  int subDateRow, securityRow, siteRow;
  int bannerColumn, bannerRow;
};

// The form of both user screens, with what they do alike: F2 applies a
// level from Level Select to Sub Date and Security, F3 makes the user a site
// operator with a Site # field or an ordinary user again.
class UserForm : public CheckedForm {
 public:
  explicit UserForm(const UserFormLayout& layout) : layout_(layout) {}

  formats::UserRecord user;  // key decoded
  bool sysop = false;
  std::int16_t site = 0;

  // The shared fields, each where the screen adds it in its order of fields;
  // Site # only for a site operator, and always the last field.
  void AddSubDateField(std::string text);
  void AddSecurityField(std::string text);
  void AddSiteField(int number);
  // " System Operator " at its place, in its own colours.
  void ShowSysopBanner() const;
  // Sub Date and Security into `user`, and a site operator's Site # into
  // `site`; a refused Security leaves the user's as it was.
  void TakeSharedFields();
  // What the Sub Date field holds now.
  std::string SubDateText() const;

  void OnLeaveField() override;
  // F2 and F3, or the screen's own keys.
  void OnFunctionKey() override;

 protected:
  // A function key of the screen's own, in the window the key was pressed
  // in; never the key that left a refused value.
  virtual void OnScreenKey(int /*code*/) {}
  // The user's key with the site operator's mark put on or taken off, as
  // the screen keeps it.
  virtual void SetSysopMark(bool on) = 0;
  // Whether F3 may make the user a site operator, refusing on the status
  // line when not.
  virtual bool MayBecomeSysop() { return true; }

 private:
  void ChangeLevel();
  void SysopOff();
  void SysopOn();
  // The number of the field just added.
  int LastFieldNumber() const { return fields.back().number; }

  UserFormLayout layout_;
  int subDateField_ = 0, securityField_ = 0, siteField_ = 0;
};

}  // namespace manager
