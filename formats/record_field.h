#pragma once
// The named fields of the fixed byte records. One line per field gives its
// name, its offset and its kind (which fixes its width); the getter and the
// setter follow from that line, so a field cannot be read at one place and
// written at another, and a field that would reach past its record's end does
// not compile.
//
//   struct BbsUser {
//     std::array<std::uint8_t, 1016> bytes{};
//     FORMATS_FIELD(Security, formats::U16, 450)  // Security(), SetSecurity(v),
//   };                                            // SecurityField::Get(bytes)
//
// A record keeps its bytes in a member `bytes` or behind `bytes()`.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/bytes.h"

namespace formats {

// Zero-terminated text in a field of `field` bytes: at most field - 1
// characters are written and the rest of the field is zeroed.
std::string GetZeroText(std::span<const std::uint8_t> b, std::size_t off, std::size_t field);
void PutZeroText(std::span<std::uint8_t> b, std::size_t off, std::size_t field,
                 std::string_view text);

// The kinds of field. Each names the type its getter gives (Value), the type
// its setter takes (In) and its width in bytes.

// A little-endian integer of sizeof(T) bytes.
template <typename T>
struct LittleEndian {
  using Value = T;
  using In = T;
  static constexpr std::size_t kWidth = sizeof(T);
  static T Get(std::span<const std::uint8_t> b, std::size_t off) {
    if constexpr (std::is_same_v<T, std::uint8_t>) return platform::GetU8(b, off);
    if constexpr (std::is_same_v<T, std::uint16_t>) return platform::GetU16(b, off);
    if constexpr (std::is_same_v<T, std::int16_t>) return platform::GetI16(b, off);
    if constexpr (std::is_same_v<T, std::uint32_t>) return platform::GetU32(b, off);
    if constexpr (std::is_same_v<T, std::int32_t>) return platform::GetI32(b, off);
  }
  static void Put(std::span<std::uint8_t> b, std::size_t off, T v) {
    if constexpr (std::is_same_v<T, std::uint8_t>) platform::PutU8(b, off, v);
    if constexpr (std::is_same_v<T, std::uint16_t>) platform::PutU16(b, off, v);
    if constexpr (std::is_same_v<T, std::int16_t>) platform::PutI16(b, off, v);
    if constexpr (std::is_same_v<T, std::uint32_t>) platform::PutU32(b, off, v);
    if constexpr (std::is_same_v<T, std::int32_t>) platform::PutI32(b, off, v);
  }
};
using U8 = LittleEndian<std::uint8_t>;
using U16 = LittleEndian<std::uint16_t>;
using I16 = LittleEndian<std::int16_t>;
using U32 = LittleEndian<std::uint32_t>;
using I32 = LittleEndian<std::int32_t>;

// One byte, read as set when it is not 0 and written as 1 or 0.
struct Boolean {
  using Value = bool;
  using In = bool;
  static constexpr std::size_t kWidth = 1;
  static bool Get(std::span<const std::uint8_t> b, std::size_t off) { return b[off] != 0; }
  static void Put(std::span<std::uint8_t> b, std::size_t off, bool v) { b[off] = v ? 1 : 0; }
};

// A length byte and room for Max characters (platform::GetLengthText).
template <std::size_t Max>
struct LengthText {
  using Value = std::string;
  using In = std::string_view;
  static constexpr std::size_t kWidth = 1 + Max;
  static std::string Get(std::span<const std::uint8_t> b, std::size_t off) {
    return platform::GetLengthText(b, off, Max);
  }
  static void Put(std::span<std::uint8_t> b, std::size_t off, std::string_view text) {
    platform::PutLengthText(b, off, Max, text);
  }
};

// A LengthText whose write zeroes the room behind the new text, as a new
// record has it, so that nothing of a longer text before it stays behind.
template <std::size_t Max>
struct ClearedLengthText : LengthText<Max> {
  static void Put(std::span<std::uint8_t> b, std::size_t off, std::string_view text) {
    std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(off) + 1, Max, std::uint8_t{0});
    LengthText<Max>::Put(b, off, text);
  }
};

// Zero-terminated text in Field bytes (GetZeroText).
template <std::size_t Field>
struct ZeroText {
  using Value = std::string;
  using In = std::string_view;
  static constexpr std::size_t kWidth = Field;
  static std::string Get(std::span<const std::uint8_t> b, std::size_t off) {
    return GetZeroText(b, off, Field);
  }
  static void Put(std::span<std::uint8_t> b, std::size_t off, std::string_view text) {
    PutZeroText(b, off, Field, text);
  }
};

// N bytes as they lie.
template <std::size_t N>
struct ByteArray {
  using Value = std::array<std::uint8_t, N>;
  using In = const std::array<std::uint8_t, N>&;
  static constexpr std::size_t kWidth = N;
  static Value Get(std::span<const std::uint8_t> b, std::size_t off) {
    Value v{};
    for (std::size_t i = 0; i < N; ++i) v[i] = b[off + i];
    return v;
  }
  static void Put(std::span<std::uint8_t> b, std::size_t off, In v) {
    for (std::size_t i = 0; i < N; ++i) b[off + i] = v[i];
  }
};

// Where a field lies, for code that goes through a great many records' bytes
// where they lie instead of making a record of each.
template <typename Kind, std::size_t Offset>
struct FieldPlace {
  static constexpr std::size_t kOffset = Offset;
  static constexpr std::size_t kWidth = Kind::kWidth;
  // The field's bytes within a record's bytes.
  static constexpr std::span<const std::uint8_t, kWidth> In(std::span<const std::uint8_t> record) {
    return record.subspan(Offset).template first<kWidth>();
  }
  // The field's value read there.
  static typename Kind::Value Get(std::span<const std::uint8_t> record) {
    return Kind::Get(record, Offset);
  }
};

template <typename Record>
constexpr auto& StorageOf(Record& record) {
  if constexpr (requires { record.bytes(); }) {
    return record.bytes();
  } else {
    return record.bytes;
  }
}

template <typename Record>
constexpr std::size_t SizeOf() {
  return std::tuple_size_v<std::remove_cvref_t<decltype(StorageOf(std::declval<Record&>()))>>;
}

}  // namespace formats

// The getter Name() and the setter SetName(v) of a field of kind Kind at
// `offset`, and its place NameField (FieldPlace).
#define FORMATS_FIELD(Name, Kind, offset)                                                     \
  using Name##Field = ::formats::FieldPlace<Kind, (offset)>;                                  \
  Kind::Value Name() const {                                                                  \
    static_assert(                                                                            \
        (offset) + Kind::kWidth <= ::formats::SizeOf<std::remove_cvref_t<decltype(*this)>>(), \
        #Name " reaches past the end of its record");                                         \
    return Kind::Get(::formats::StorageOf(*this), (offset));                                  \
  }                                                                                           \
  void Set##Name(Kind::In v) {                                                                \
    Kind::Put(::formats::StorageOf(*this), (offset), v);                                      \
  }
