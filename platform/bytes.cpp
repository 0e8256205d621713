/*
 * Reads and writes integers, low byte first, and length-prefixed texts at byte offsets of a record
 * that the caller owns. Signed calls cast to or from their unsigned twins, and the 16 and 32 bit
 * ones fall back to narrower steps when a field runs past the record's end. Both text readers take
 * their length from one helper, so they cut a text at the same place. Nothing is kept between
 * calls.
 */
#include "platform/bytes.h"

#include <algorithm>
#include <cstring>

namespace platform {

// Offsets come from record layouts, so a field outside its record is a
// programming fault; reads outside give 0 and writes outside are dropped rather
// than touching memory beyond the record.
namespace {
std::uint8_t ByteAt(std::span<const std::uint8_t> b, std::size_t off) {
  return off < b.size() ? b[off] : 0;
}
void SetByte(std::span<std::uint8_t> b, std::size_t off, std::uint8_t v) {
  if (off < b.size()) b[off] = v;
}
}  // namespace

std::uint8_t GetU8(std::span<const std::uint8_t> b, std::size_t off) {
  return ByteAt(b, off);
}

std::uint16_t GetU16(std::span<const std::uint8_t> b, std::size_t off) {
  // The size is subtracted only after off is known to lie inside, as off + 2 could wrap round for
  // a huge offset.
  if (off < b.size() && b.size() - off >= 2) {
    return static_cast<std::uint16_t>(b[off] | (b[off + 1] << 8));
  }
  // A field cut by the record's end keeps the bytes it has: offset 3 of a 4-byte record gives b[3]
  // with a zero high byte.
  return static_cast<std::uint16_t>(ByteAt(b, off) | (ByteAt(b, off + 1) << 8));
}

std::int16_t GetI16(std::span<const std::uint8_t> b, std::size_t off) {
  // The bits are kept, so FF FF reads as 65535 and becomes -1.
  return static_cast<std::int16_t>(GetU16(b, off));
}

std::uint32_t GetU32(std::span<const std::uint8_t> b, std::size_t off) {
  if (off < b.size() && b.size() - off >= 4) {
    // Each byte is widened before its shift, as a byte of 80h or more moved up 24 places would not
    // fit a signed int.
    return static_cast<std::uint32_t>(b[off]) | (static_cast<std::uint32_t>(b[off + 1]) << 8) |
           (static_cast<std::uint32_t>(b[off + 2]) << 16) |
           (static_cast<std::uint32_t>(b[off + 3]) << 24);
  }
  return static_cast<std::uint32_t>(GetU16(b, off)) |
         (static_cast<std::uint32_t>(GetU16(b, off + 2)) << 16);
}

std::int32_t GetI32(std::span<const std::uint8_t> b, std::size_t off) {
  return static_cast<std::int32_t>(GetU32(b, off));
}

void PutU8(std::span<std::uint8_t> b, std::size_t off, std::uint8_t v) {
  SetByte(b, off, v);
}

void PutU16(std::span<std::uint8_t> b, std::size_t off, std::uint16_t v) {
  SetByte(b, off, static_cast<std::uint8_t>(v));
  SetByte(b, off + 1, static_cast<std::uint8_t>(v >> 8));
}

void PutI16(std::span<std::uint8_t> b, std::size_t off, std::int16_t v) {
  PutU16(b, off, static_cast<std::uint16_t>(v));
}

void PutU32(std::span<std::uint8_t> b, std::size_t off, std::uint32_t v) {
  if (off < b.size() && b.size() - off >= 4) {
    b[off] = static_cast<std::uint8_t>(v);
    b[off + 1] = static_cast<std::uint8_t>(v >> 8);
    b[off + 2] = static_cast<std::uint8_t>(v >> 16);
    b[off + 3] = static_cast<std::uint8_t>(v >> 24);
    return;
  }
  // Near the end the halves go separately: at offset 4 of a 6-byte record the low two bytes are
  // stored and the high two dropped.
  PutU16(b, off, static_cast<std::uint16_t>(v));
  PutU16(b, off + 2, static_cast<std::uint16_t>(v >> 16));
}

void PutI32(std::span<std::uint8_t> b, std::size_t off, std::int32_t v) {
  PutU32(b, off, static_cast<std::uint32_t>(v));
}

namespace {
// The smallest of stored length, room and bytes left wins: a length byte of 200 at offset 0 of a
// 10-byte record with max 20 gives 9.
std::size_t LengthTextSize(std::span<const std::uint8_t> b, std::size_t off, std::size_t max) {
  if (off >= b.size()) return 0;
  return std::min({std::size_t{b[off]}, max, b.size() - off - 1});
}
}  // namespace

std::string GetLengthText(std::span<const std::uint8_t> b, std::size_t off, std::size_t max) {
  const std::size_t length = LengthTextSize(b, off, max);
  if (length == 0) return {};
  auto first = b.begin() + static_cast<std::ptrdiff_t>(off + 1);
  return std::string(first, first + static_cast<std::ptrdiff_t>(length));
}

// No terminating zero is added and `out` is untouched when the result is 0, so the caller must go
// by the returned length.
std::size_t GetLengthTextInto(std::span<const std::uint8_t> b, std::size_t off, std::size_t max,
                              char* out) {
  const std::size_t length = LengthTextSize(b, off, max);
  if (length > 0) std::memcpy(out, b.data() + off + 1, length);
  return length;
}

void PutLengthText(std::span<std::uint8_t> b, std::size_t off, std::size_t max,
                   std::string_view text) {
  if (off >= b.size()) return;
  // The length must fit its single byte: 300 characters with max 400 are cut to 255, where a bare
  // cast would store 44.
  std::size_t length = std::min({text.size(), max, std::size_t{255}, b.size() - off - 1});
  b[off] = static_cast<std::uint8_t>(length);
  if (length > 0) std::memcpy(b.data() + off + 1, text.data(), length);
}

}  // namespace platform
