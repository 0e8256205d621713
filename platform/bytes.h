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

// Inline, as the readers and writers of a million records call them for
// every field.
//
// Offsets come from record layouts, so a field outside its record is a
// programming fault; reads outside give 0 and writes outside are dropped rather
// than touching memory beyond the record.
namespace bytes_detail {
inline std::uint8_t ByteAt(std::span<const std::uint8_t> b, std::size_t off) {
  return off < b.size() ? b[off] : 0;
}
inline void SetByte(std::span<std::uint8_t> b, std::size_t off, std::uint8_t v) {
  if (off < b.size()) b[off] = v;
}
}  // namespace bytes_detail

inline std::uint8_t GetU8(std::span<const std::uint8_t> b, std::size_t off) {
  return bytes_detail::ByteAt(b, off);
}

inline std::uint16_t GetU16(std::span<const std::uint8_t> b, std::size_t off) {
  if (off < b.size() && b.size() - off >= 2) {
    return static_cast<std::uint16_t>(b[off] | (b[off + 1] << 8));
  }
  return static_cast<std::uint16_t>(bytes_detail::ByteAt(b, off) |
                                    (bytes_detail::ByteAt(b, off + 1) << 8));
}

inline std::int16_t GetI16(std::span<const std::uint8_t> b, std::size_t off) {
  return static_cast<std::int16_t>(GetU16(b, off));
}

inline std::uint32_t GetU32(std::span<const std::uint8_t> b, std::size_t off) {
  if (off < b.size() && b.size() - off >= 4) {
    return static_cast<std::uint32_t>(b[off]) | (static_cast<std::uint32_t>(b[off + 1]) << 8) |
           (static_cast<std::uint32_t>(b[off + 2]) << 16) |
           (static_cast<std::uint32_t>(b[off + 3]) << 24);
  }
  return static_cast<std::uint32_t>(GetU16(b, off)) |
         (static_cast<std::uint32_t>(GetU16(b, off + 2)) << 16);
}

inline std::int32_t GetI32(std::span<const std::uint8_t> b, std::size_t off) {
  return static_cast<std::int32_t>(GetU32(b, off));
}

inline void PutU8(std::span<std::uint8_t> b, std::size_t off, std::uint8_t v) {
  bytes_detail::SetByte(b, off, v);
}

inline void PutU16(std::span<std::uint8_t> b, std::size_t off, std::uint16_t v) {
  bytes_detail::SetByte(b, off, static_cast<std::uint8_t>(v));
  bytes_detail::SetByte(b, off + 1, static_cast<std::uint8_t>(v >> 8));
}

inline void PutI16(std::span<std::uint8_t> b, std::size_t off, std::int16_t v) {
  PutU16(b, off, static_cast<std::uint16_t>(v));
}

inline void PutU32(std::span<std::uint8_t> b, std::size_t off, std::uint32_t v) {
  if (off < b.size() && b.size() - off >= 4) {
    b[off] = static_cast<std::uint8_t>(v);
    b[off + 1] = static_cast<std::uint8_t>(v >> 8);
    b[off + 2] = static_cast<std::uint8_t>(v >> 16);
    b[off + 3] = static_cast<std::uint8_t>(v >> 24);
    return;
  }
  PutU16(b, off, static_cast<std::uint16_t>(v));
  PutU16(b, off + 2, static_cast<std::uint16_t>(v >> 16));
}

inline void PutI32(std::span<std::uint8_t> b, std::size_t off, std::int32_t v) {
  PutU32(b, off, static_cast<std::uint32_t>(v));
}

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
