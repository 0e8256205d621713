#pragma once
// Numbers typed into the manager's fields. Five digits allow more than a
// 16-bit field holds; such a value is refused, never stored wrapped: the
// field keeps the value it had, and the status line says so in place of the
// field's hint. Every screen of the manager takes typed numbers through here.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kit {
class Form;
}

namespace manager {

// 0..65535; a text that is not a number reads as 0. Nothing when too large.
std::optional<std::uint16_t> TypedSecurity(std::string_view text);
// -32768..32767, as a level number is kept.
std::optional<std::int16_t> TypedLevel(std::string_view text);

// A message that must outlive the next field's hint: on the status line now,
// and again instead of the hint when a form next enters a field.
void PostStatusNotice(std::string_view text);
// The hint of the form's current field, or the notice posted since the last
// call; the manager's forms call it on entering a field.
void ShowFieldHelp(const kit::Form& form);
// Forgets a notice that no field came to show: a screen that closes takes its
// notices with it.
void DropStatusNotice();

}  // namespace manager
