#include "manager/user_form_parts.h"

#include <iterator>
#include <utility>

#include "formats/site_tag.h"
#include "formats/user_record.h"
#include "kit/colors.h"
#include "kit/refusal.h"
#include "kit/screen.h"
#include "kit/state_guard.h"
#include "kit/text_dates.h"
#include "manager/level_select.h"
#include "manager/typed_values.h"
#include "platform/console.h"

namespace manager {

using namespace kit::color;

namespace {

// The column of Sub Date and Security, and of Site #.
constexpr int kValueColumn = 11;
// The label "Site #: " takes 8 columns, where "Sub Date: " and "Security: " take 10.
constexpr int kSiteColumn = 9;
constexpr char kDigits[] = "0123456789";

}  // namespace

std::string KeyText(std::string_view key, std::string_view text) {
  return kit::Fg(kYellow) + std::string(key) + kit::FgReset() + std::string(text);
}

void DrawKeyLabels(std::initializer_list<KeyLabel> labels) {
  for (const KeyLabel& label : labels) {
    platform::GotoXY(label.x, label.y);
    kit::WriteColorText(KeyText(label.key, label.text));
  }
}

std::string SysopBanner() {
  return kit::Fg(kWhite) + kit::Bg(kBlue) + " System Operator ";
}

std::string DateHint() {
  return kit::EuropeanDates ? "European date format DD-MM-YYYY" : "USA date format MM-DD-YYYY";
}

kit::FormField MakeField(std::string text, int column, int row, int maxLength, int span, bool date,
                         const kit::CharSet& allowed, std::string hint) {
  kit::FormField field;
  field.text = std::move(text);
  field.column = static_cast<std::uint8_t>(column);
  field.row = static_cast<std::uint8_t>(row);
  field.maxLength = static_cast<std::uint8_t>(maxLength);
  field.highlightSpan = static_cast<std::uint8_t>(span);
  field.dateFlag = date ? 1 : 0;
  field.allowed = allowed;
  field.hint = std::move(hint);
  return field;
}

std::string FieldText(const kit::Form& form, int number) {
  kit::FormField field;
  return kit::FormGetField(number, field, form) ? field.text : std::string();
}

void ShowFieldText(kit::Form& form, int number, std::string_view text) {
  kit::FormField field;
  if (!kit::FormGetField(number, field, form)) return;
  field.text = text;
  kit::FormSetField(number, field, form);
  kit::WriteAt(field.column, field.row, field.text);
}

bool RefuseBadSecurity(kit::Form& form, int number, const std::string& before) {
  const std::string typed = FieldText(form, number);
  if (TypedSecurity(typed)) return false;
  kit::FormField field;
  kit::FormGetField(number, field, form);
  kit::WriteAt(field.column, field.row, std::string(field.maxLength, ' '));
  ShowFieldText(form, number, before);
  PostStatusNotice(kit::ValueRefusal("Security", typed, "0..65535").Said());
  return true;
}

void CheckedForm::OnEnterField() {
  refusedNow_ = false;
  if (Current() != nullptr) enteredText_ = Current()->field.text;
  ShowFieldHelp(*this);
}

void CheckedForm::CheckSecurity(int number) {
  refusedNow_ = RefuseBadSecurity(*this, number, enteredText_);
}

void UserForm::AddSubDateField(std::string text) {
  kit::FormAddField(
      MakeField(std::move(text), kValueColumn, layout_.subDateRow, 10, 11, true, {}, DateHint()),
      *this);
  // LastFieldNumber looks at the end of the list, so this must directly follow the add.
  subDateField_ = LastFieldNumber();
}

void UserForm::AddSecurityField(std::string text) {
  kit::FormAddField(MakeField(std::move(text), kValueColumn, layout_.securityRow, 5, 6, false,
                              kit::CharsOf(kDigits), "0..65535"),
                    *this);
  securityField_ = LastFieldNumber();
}

void UserForm::AddSiteField(int number) {
  kit::FormAddField(MakeField(kit::NumberText(number), kSiteColumn, layout_.siteRow, 3, 4, false,
                              kit::CharsOf(kDigits), "1..999"),
                    *this);
  siteField_ = LastFieldNumber();
}

std::string UserForm::SubDateText() const {
  return FieldText(*this, subDateField_);
}

void UserForm::ShowSysopBanner() const {
  platform::GotoXY(layout_.bannerColumn, layout_.bannerRow);
  kit::WriteColorText(SysopBanner());
}

void UserForm::TakeSharedFields() {
  user.SetSubDate(kit::TextToDate(kit::SwapDateOrder(FieldText(*this, subDateField_))));
  if (const auto security = TypedSecurity(FieldText(*this, securityField_))) {
    user.SetSecurity(*security);
  }
  // After SysopOff, siteField_ still holds the number of the removed field, so the flag decides
  // whether it is read.
  if (sysop) {
    site = static_cast<std::int16_t>(kit::TextToNumber(FieldText(*this, siteField_)));
  }
}

void UserForm::OnLeaveField() {
  if (Current() != nullptr && Current()->number == securityField_) {
    CheckSecurity(securityField_);
  }
}

void UserForm::OnFunctionKey() {
  const kit::WindowGuard window;
  // The field has its old text back by now; going on would let F10 save that as if the typed value
  // had been accepted.
  if (refusedNow_) return;
  switch (kit::LastExitKey) {
    case platform::key::kF2:
      ChangeLevel();
      break;
    case platform::key::kF3:
      sysop ? SysopOff() : SysopOn();
      break;
    default:
      OnScreenKey(kit::LastExitKey);
      break;
  }
}

// LevelSelect works on the user directly. Its result must reach the fields' text and not just the
// screen, because the next TakeSharedFields reads the fields and would otherwise put the old date
// and security back.
void UserForm::ChangeLevel() {
  LevelSelect(user);
  platform::TextBackground(kLightGrey);
  const std::string date = kit::DisplayDate(user.SubDate());
  kit::WriteAt(kValueColumn, layout_.subDateRow, date);
  // Five blanks cover the longest value: 65535 replaced by 10 would otherwise show as 10535.
  kit::WriteAt(kValueColumn, layout_.securityRow, "     ");
  const std::string security = kit::NumberText(user.Security());
  kit::WriteAt(kValueColumn, layout_.securityRow, security);
  ShowFieldText(*this, subDateField_, date);
  ShowFieldText(*this, securityField_, security);
}

void UserForm::SysopOff() {
  platform::TextBackground(kLightGrey);
  kit::WriteAt(layout_.bannerColumn, layout_.bannerRow, std::string(kBannerWidth, ' '));
  sysop = false;
  site = 0;
  platform::TextColor(kDarkGrey);
  kit::WriteAt(1, layout_.siteRow, "Site #: 0   ");
  SetSysopMark(false);
  // Site # is the last field and is about to go; current steps back to the one before it first, or
  // it would point at a removed element.
  if (Current() != nullptr && Current()->number == siteField_) current = std::prev(current);
  kit::FormRemoveLastField(*this);
}

// MayBecomeSysop is asked before any change, so a refusal leaves screen, key and fields alone. The
// new field goes to the end of the list, which the FormRemoveLastField in SysopOff relies on.
void UserForm::SysopOn() {
  if (!MayBecomeSysop()) return;
  ShowSysopBanner();
  kit::SetColors(kBlack, kLightGrey);
  sysop = true;
  site = 0;
  kit::WriteAt(1, layout_.siteRow, "Site #:    ");
  kit::WriteAt(kSiteColumn, layout_.siteRow, "0");
  SetSysopMark(true);
  AddSiteField(0);
}

}  // namespace manager
