#pragma once
// User keys, per-site passwords, the encoding of numbers and the scrambling of
// texts in the system's files, the build information and the kit's start-up.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "kit/site_keys.h"

namespace kit {

using UserKey = std::int32_t;

// Number of sites whose passwords the manager lists; 80 after KitInit.
extern std::uint16_t SiteCount;
// ScrambleText of the product tag, prepared by KitInit.
extern std::string ProductTag;

UserKey NewUserKey(std::string_view name = {});
UserKey BaseUserKey(UserKey k);
std::string DerivePassword(std::uint32_t v);

// A site's registered users - update actions 2 and 4 - get their password
// from the site's second key (the first one where it has none): the manager
// shows, prints and hands out what the converter writes, through these.
bool TakesSecondKey(int updateAction);
// DerivePassword(k + the key of the action among `first` and `second`).
std::string ActionPassword(std::int32_t k, std::int32_t first, std::int32_t second,
                           int updateAction);
// ActionPassword with the keys of `site` in `keys` (action 1: DerivePassword(k
// + site key), modulo 2^32). Empty for a site the table holds no key for: no
// password rather than a wrong one.
std::string SitePassword(const SiteKeys& keys, std::int32_t k, int site, int updateAction = 1);

// n = 1, 2 or 4 bytes.
std::uint32_t EncodeNumber(std::uint32_t value, int n);
std::uint32_t DecodeNumber(std::uint32_t value, int n);

std::string ScrambleText(std::string_view text);
std::string UnscrambleText(std::string_view scrambled);

inline constexpr std::size_t kBuildInfoSize = 271;
using BuildInfoBlock = std::array<std::uint8_t, kBuildInfoSize>;
// The release's block, the same in every program of a release.
const BuildInfoBlock& BuildInfo();

struct BuildTexts {
  std::string buildDate;  // scrambled, in the display order of the unpacking
  std::string thirdLine;  // still scrambled
  std::string version;    // plain
};
BuildTexts UnpackBuildInfo(const BuildInfoBlock& block);

// Once at program start: random seed, InputChars, ExitKeys, SiteCount,
// ProductTag, EuropeanDates.
void KitInit();

}  // namespace kit
