#pragma once
// Little-endian integers and length-prefixed texts inside fixed byte records.
// Every record of the system is a byte array with accessors built on these, so
// bytes the code does not name survive a read and a write back untouched.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform {

std::uint8_t GetU8(std::span<const std::uint8_t> b, std::size_t off);
std::uint16_t GetU16(std::span<const std::uint8_t> b, std::size_t off);
std::int16_t GetI16(std::span<const std::uint8_t> b, std::size_t off);
std::uint32_t GetU32(std::span<const std::uint8_t> b, std::size_t off);
std::int32_t GetI32(std::span<const std::uint8_t> b, std::size_t off);

void PutU8(std::span<std::uint8_t> b, std::size_t off, std::uint8_t v);
void PutU16(std::span<std::uint8_t> b, std::size_t off, std::uint16_t v);
void PutI16(std::span<std::uint8_t> b, std::size_t off, std::int16_t v);
void PutU32(std::span<std::uint8_t> b, std::size_t off, std::uint32_t v);
void PutI32(std::span<std::uint8_t> b, std::size_t off, std::int32_t v);

// Field of one length byte followed by room for `max` characters. A stored
// length above `max` reads as `max`; a text longer than `max` is cut. Bytes
// beyond the new length are left as they were.
std::string GetLengthText(std::span<const std::uint8_t> b, std::size_t off, std::size_t max);
void PutLengthText(std::span<std::uint8_t> b, std::size_t off, std::size_t max,
                   std::string_view text);
// The same text copied into `out`, which has room for `max` characters; gives
// its length. For readers that go through many records without allocating.
std::size_t GetLengthTextInto(std::span<const std::uint8_t> b, std::size_t off, std::size_t max,
                              char* out);

}  // namespace platform
