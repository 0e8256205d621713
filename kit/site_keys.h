#pragma once
// The secret per-site keys, kept outside the programs in SITEKEYS.CFG
// (lines SITE<n>=<key> or SITE<n>=<key>,<second key>, n 1..80, and perhaps
// one line SIGNER=<base64>, the public key of the network's administrator
// that its signed compiled files verify under). The file must
// be readable by its owner only, and that owner the user running the program
// or root. Keys never appear in any message.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/signature.h"

namespace kit {

struct SiteKeys {
  std::array<std::int32_t, 80> first{};
  std::array<std::int32_t, 80> second{};  // the first key when none was given
  std::array<bool, 80> present{};
  // A site with a signer converts only compiled files signed with its key.
  std::optional<platform::PublicKey> signer;
  bool Has(int site) const { return site >= 1 && site <= 80 && present[site - 1]; }
  std::int32_t Key(int site) const { return first[site - 1]; }
  std::int32_t SecondKey(int site) const { return second[site - 1]; }
};

// Where a program looks: TAVO_SITEKEYS when set, else directory + "SITEKEYS.CFG"
// (directory empty = current directory, or ending with "/" or "\").
std::string SiteKeyPath(const std::string& directory);

// Reads and checks the file. On a refusal returns nothing and sets `error` to
// one line naming the file (and line) and the fix; never a key. From the
// first call on the process leaves no core file and cannot be traced.
// `site`, at a site (1..80), makes the fix for a missing table the site's
// own: ask the administrator for its line; the whole table is made by the
// administrator alone, and a new one would give passwords no letter shows.
std::optional<SiteKeys> LoadSiteKeys(const std::string& path, std::string& error, int site = 0);

// LoadSiteKeys into `table`, which a refusal leaves as it was.
bool LoadSiteKeyTable(const std::string& path, std::string& error, SiteKeys& table);

}  // namespace kit
