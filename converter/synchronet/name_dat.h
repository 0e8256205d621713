#pragma once
// Synchronet's user/name.dat: slot n at (n - 1) x 27 holds user n's ALIAS in
// 25 bytes padded with ETX, then CR LF; a slot all ETX is a deleted user.
// The login finds a name here, in order, first match winning, comparing
// without case and over letters and digits only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace converter::synchronet {

inline constexpr std::size_t kNameSlotSize = 27;
inline constexpr std::size_t kNameLength = 25;

using NameSlot = std::array<std::uint8_t, kNameSlotSize>;

// The name of a slot, up to its first ETX (at most 25 bytes); empty for a
// blank slot.
std::string SlotName(std::span<const std::uint8_t> slot);
// A slot for `name`, which the caller has checked fits; "" gives a blank one.
NameSlot MakeSlot(std::string_view name);
// What the login compares: the letters upper-cased and the digits, nothing
// else.
std::string LoginKey(std::string_view name);
// Whether a name can stand in a slot and a record: at most 25 bytes, and
// none of the bytes that frame the files (TAB, LF, CR, ETX).
bool NameTooLong(std::string_view name);
bool NameHasBadByte(std::string_view name);

}  // namespace converter::synchronet
