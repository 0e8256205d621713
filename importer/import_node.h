#pragma once
// One user on his way into USERS.NEW, from either input file.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kit/keys.h"
#include "kit/text_dates.h"

namespace importer {

// BBS names are held with at most this many characters.
inline constexpr std::size_t kImportNameLength = 25;
// The longest name a stored user can have.
inline constexpr std::size_t kHeldNameLength = 35;

struct ImportNode {
  std::string name;
  kit::PackedDate subDate = 0;
  kit::PackedDate lastUpdate = 0;
  kit::UserKey userKey = 0;  // as stored in USERS.TDB, i.e. encoded
  std::uint16_t security = 0;
  std::uint8_t attribute = 0;

  friend bool operator==(const ImportNode&, const ImportNode&) = default;
};

// The same user in a fixed size and without an allocation of his own: the
// form in which tens of thousands of them are read, held and written.
struct ImportEntry {
  std::array<char, kHeldNameLength> name{};  // zero behind nameLength
  std::uint8_t nameLength = 0;
  std::uint8_t attribute = 0;
  std::uint16_t security = 0;
  kit::PackedDate subDate = 0;
  kit::PackedDate lastUpdate = 0;
  kit::UserKey userKey = 0;

  std::string_view Name() const { return {name.data(), nameLength}; }
  // Cut to kHeldNameLength characters.
  void SetName(std::string_view text);

  static ImportEntry FromNode(const ImportNode& node);
  ImportNode ToNode() const;
};

}  // namespace importer
