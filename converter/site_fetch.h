#pragma once
// pbtavo --fetch URL: the site takes the network's signed pair from the
// directory the administrator publishes (tavomgr publish) - first
// URL/USERS.SIG, then the compiled file it names, URL/USERS.<sequence>.TVO -
// under the site lock, before the compiled file is opened. Only a pair newer
// than PBTAVO.SEQ whose signature verifies under the SIGNER line, checked on
// the bytes in memory, is stored (USERS.TVO, then USERS.SIG, in the TAVO
// database path) and converted; anything else leaves every file as it was.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "formats/converter_settings.h"
#include "formats/signature_file.h"
#include "platform/signature.h"
#include "platform/transfer.h"

namespace converter {

inline constexpr int kDefaultMaxAgeDays = 30;

struct FetchOptions {
  std::string url;  // empty: no fetch, the run converts what lies there
  int maxAgeDays = kDefaultMaxAgeDays;
};

enum class FetchOutcome { kUpToDate, kFailed, kFetched };

struct FetchedPair {
  FetchOutcome outcome = FetchOutcome::kFailed;
  // When fetched: the compiled file's verified bytes and its signature.
  std::vector<std::uint8_t> compiled;
  formats::SignatureFile signature;
  // The line that says the network was not heard from in --max-age days;
  // empty when it was.
  std::string staleWarning;
};

// The timeouts of TAVO_FETCH_LIMITS ("CONNECT,TOTAL,PAUSE" in
// milliseconds, for a slow link or a test), else the defaults.
platform::TransferLimits FetchLimits();

// "DD-MM-YYYY HH:MM" of a sequence, the compile's time in UTC.
std::string SequenceTime(std::int64_t sequence);

// URL/name, with one slash between them.
std::string UrlOf(const std::string& directoryUrl, const std::string& name);

// The fetch up to the bytes held: fetches and verifies the pair
// when it is newer, after the line that says why when it fails or is up to
// date. `signer` is the site's SIGNER key; without one nothing is fetched.
FetchedPair FetchSignedPair(const FetchOptions& options,
                            const std::optional<platform::PublicKey>& signer);

// The pair a fetch verified stored in the TAVO database path, USERS.TVO
// then USERS.SIG, each by a temporary name, fsync and rename: for the next
// run without a fetch. A run does it once the pair is converted whole.
void StoreFetchedPair(std::span<const std::uint8_t> compiled,
                      const formats::SignatureFile& signature,
                      const formats::ConverterSettings& settings);

// The stale-network warning in the warning colour, appended to PBTAVO.LOG
// as well; nothing when there is none.
void SayStaleWarning(const FetchedPair& pair, const formats::ConverterSettings& settings);

}  // namespace converter
