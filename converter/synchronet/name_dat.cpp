/*
 * Converts names to and from slots and supplies the login's key and the checks on a name. MakeSlot
 * cuts a long name without a word, so NameTooLong has to be asked first.
 */
#include "converter/synchronet/name_dat.h"

#include <algorithm>

namespace converter::synchronet {
namespace {
constexpr std::uint8_t kEtx = 0x03;
}

std::string SlotName(std::span<const std::uint8_t> slot) {
  const auto field = slot.first(std::min(slot.size(), kNameLength));
  // A name of the full 25 bytes has no ETX; find then returns the field's end.
  const auto* end = std::find(field.data(), field.data() + field.size(), kEtx);
  return std::string(field.data(), end);
}

NameSlot MakeSlot(std::string_view name) {
  NameSlot slot;
  slot.fill(kEtx);
  std::copy_n(name.begin(), std::min(name.size(), kNameLength), slot.begin());
  slot[kNameLength] = '\r';
  slot[kNameLength + 1] = '\n';
  return slot;
}

// "J. Doe" and "jdoe" both give "JDOE", and so collide.
std::string LoginKey(std::string_view name) {
  std::string key;
  key.reserve(name.size());
  for (char c : name) {
    if (c >= 'a' && c <= 'z') {
      key += char(c - 'a' + 'A');
    } else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      key += c;
    }
  }
  return key;
}

bool NameTooLong(std::string_view name) {
  return name.size() > kNameLength;
}

bool NameHasBadByte(std::string_view name) {
  return name.find_first_of(std::string_view("\t\n\r\x03", 4)) != std::string_view::npos;
}

}  // namespace converter::synchronet
