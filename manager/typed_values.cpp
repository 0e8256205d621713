#include "manager/typed_values.h"

#include <string>

#include "kit/forms.h"
#include "kit/text_dates.h"
#include "manager/message_boxes.h"

namespace manager {
namespace {

std::string pendingNotice;

}  // namespace

std::optional<std::uint16_t> TypedSecurity(std::string_view text) {
  const std::int32_t value = kit::TextToNumber(text);
  if (value < 0 || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

std::optional<std::int16_t> TypedLevel(std::string_view text) {
  const std::int32_t value = kit::TextToNumber(text);
  if (value < -32768 || value > 32767) return std::nullopt;
  return static_cast<std::int16_t>(value);
}

void PostStatusNotice(std::string_view text) {
  pendingNotice = text;
  StatusLine(text);
}

void DropStatusNotice() {
  pendingNotice.clear();
}

void ShowFieldHelp(const kit::Form& form) {
  if (!pendingNotice.empty()) {
    StatusLine(pendingNotice);
    pendingNotice.clear();
    return;
  }
  const auto current = form.current;
  if (current != form.fields.end()) StatusLine(current->field.hint);
}

}  // namespace manager
