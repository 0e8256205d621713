#pragma once
// One user on his way into USERS.NEW, from either input file.

#include <cstddef>
#include <cstdint>
#include <string>

#include "kit/keys.h"
#include "kit/text_dates.h"

namespace importer {

// BBS names are held with at most this many characters.
inline constexpr std::size_t kImportNameLength = 25;
// What the memory check counts for every record of both input files.
inline constexpr std::uint64_t kImportNodeBytes = 45;

struct ImportNode {
  std::string name;
  kit::PackedDate subDate = 0;
  kit::PackedDate lastUpdate = 0;
  kit::UserKey userKey = 0;  // as stored in USERS.TDB, i.e. encoded
  std::uint16_t security = 0;
  std::uint8_t attribute = 0;

  friend bool operator==(const ImportNode&, const ImportNode&) = default;
};

}  // namespace importer
