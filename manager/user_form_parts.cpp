#include "manager/user_form_parts.h"

#include "formats/user_record.h"
#include "kit/colors.h"
#include "kit/screen.h"
#include "kit/text_dates.h"
#include "manager/typed_values.h"
#include "platform/console.h"

namespace manager {

using namespace kit::color;

std::string KeyText(std::string_view key, std::string_view text) {
  return kit::Fg(kYellow) + std::string(key) + kit::FgReset() + std::string(text);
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

bool SiteTagFits(std::string_view userName, int site) {
  return userName.size() + SiteTag(site).size() <= kMaxNameLength;
}

std::string NoRoomForTag(int site) {
  return "Name too long for the site tag " + SiteTag(site) + "; not changed";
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
  PostStatusNotice(RefusedText("Security", typed, "0..65535"));
  return true;
}

}  // namespace manager
