#include "converter/site_fetch.h"

#include <cstdio>
#include <span>

#include "converter/dos_names.h"
#include "converter/run_log.h"
#include "converter/site_sequence.h"
#include "converter/site_start.h"
#include "formats/compiled_file.h"
#include "kit/colors.h"
#include "kit/progress_bar.h"
#include "kit/site_keys.h"
#include "kit/text_dates.h"
#include "platform/batch_main.h"
#include "platform/console.h"
#include "platform/record_file.h"
#include "platform/system.h"

namespace converter {

namespace {

using namespace kit::color;

constexpr std::int64_t kSecondsPerDay = 86'400;
constexpr char kCompiledTempName[] = "~USERS.TVO";
constexpr char kSignatureTempName[] = "~USERS.SIG";

FetchedPair Failed(const std::string& line) {
  Say(line, kLightRed);
  return {};
}

std::string WhyNot(const std::string& url, const platform::TransferResult& result) {
  if (result.status == platform::TransferStatus::kNotFound) {
    return "ERROR: cannot fetch " + url + ": not found there";
  }
  return "ERROR: cannot fetch " + url + ": " + result.reason;
}

// The file's bytes in place under a temporary name first, synced, renamed
// over the old one and the directory synced: a cut leaves the old file or
// the whole new one.
void StoreFile(const std::string& directory, const char* tempName, const char* name,
               std::span<const std::uint8_t> bytes) {
  platform::FileReplacement replacement(InDirectory(directory, tempName),
                                        InDirectory(directory, name), 1);
  replacement.File().WriteBlock(bytes);
  replacement.Commit();
}

void ShowProgress(kit::ProgressBar& bar, std::int64_t received, std::int64_t size) {
  bar.Draw(kit::ProgressCells(received, size + 1));
}

// Whether the network was heard from within `maxAgeDays`: from the newest
// genuine pair the site knows of, the one fetched or else the last one
// converted here.
std::string StaleWarning(std::int64_t newest, int maxAgeDays) {
  if (newest <= 0) return {};
  const std::int64_t age = platform::UtcSeconds() - newest;
  if (age <= static_cast<std::int64_t>(maxAgeDays) * kSecondsPerDay) return {};
  // Within the screen's width up to --max-age 9999.
  return "WARNING: the newest USERS.TVO to be had is over " + std::to_string(maxAgeDays) +
         " days old (" + SequenceTime(newest) + ")";
}

}  // namespace

platform::TransferLimits FetchLimits() {
  platform::TransferLimits limits;
  const std::optional<std::string> text = platform::GetEnv("TAVO_FETCH_LIMITS");
  if (!text) return limits;
  long connect = 0, total = 0, pause = 0;
  char end = 0;
  if (std::sscanf(text->c_str(), "%ld,%ld,%ld%c", &connect, &total, &pause, &end) == 3 &&
      connect > 0 && total > 0 && pause >= 0) {
    limits.connectMilliseconds = connect;
    limits.totalMilliseconds = total;
    limits.retryPauseMilliseconds = pause;
  }
  return limits;
}

std::string SequenceTime(std::int64_t sequence) {
  const std::int64_t seconds = sequence % kSecondsPerDay;
  return kit::DisplayMoment(kit::CivilFromDays(sequence / kSecondsPerDay), int(seconds / 3600),
                            int(seconds / 60 % 60));
}

std::string UrlOf(const std::string& directoryUrl, const std::string& name) {
  if (!directoryUrl.empty() && directoryUrl.back() == '/') return directoryUrl + name;
  return directoryUrl + "/" + name;
}

FetchedPair FetchSignedPair(const FetchOptions& options,
                            const std::optional<platform::PublicKey>& signer) {
  if (!signer) {
    return Failed("ERROR: --fetch takes only signed files: SITEKEYS.CFG has no SIGNER line");
  }
  if (!platform::TransferSchemeAllowed(options.url)) {
    return Failed("ERROR: cannot fetch " + options.url + ": only http, https and file URLs");
  }
  std::string error;
  const std::optional<std::int64_t> last = ReadSiteSequence(error);
  if (!last) return Failed(error);
  const platform::TransferLimits limits = FetchLimits();

  const std::string signatureUrl = UrlOf(options.url, formats::kSignatureFileName);
  const platform::TransferResult sig =
      platform::FetchUrl(signatureUrl, formats::kMaxSignatureFileSize, limits);
  if (sig.status != platform::TransferStatus::kFetched) {
    FetchedPair failed = Failed(WhyNot(signatureUrl, sig));
    failed.staleWarning = StaleWarning(*last, options.maxAgeDays);
    return failed;
  }
  const std::optional<formats::SignatureFile> signature = formats::ParseSignatureFile(
      std::string_view(reinterpret_cast<const char*>(sig.bytes.data()), sig.bytes.size()));
  FetchedPair pair;
  pair.staleWarning = StaleWarning(*last, options.maxAgeDays);
  if (!signature) {
    Say("ERROR: " + signatureUrl + " is damaged: no signature of USERS.TVO", kLightRed);
    return pair;
  }
  if (signature->sequence == *last) {
    pair.outcome = FetchOutcome::kUpToDate;
    Say("USERS.TVO is up to date: compiled " + SequenceTime(*last));
    return pair;
  }
  if (signature->sequence < *last) {
    Say("ERROR: " + signatureUrl +
            " is older than the last USERS.TVO converted here (PBTAVO.SEQ): an old pair "
            "served again",
        kLightRed);
    return pair;
  }

  // SIZE is not signed on its own: until the whole file is in, a forged
  // USERS.SIG can name any size, and a server then streams into the run's
  // memory up to it, taking the machine's memory from the BBS beside it. A
  // file this run could not hold is refused before a byte of it is asked for.
  if (static_cast<std::uint64_t>(signature->compiledSize) >= platform::FreeMemory()) {
    Say("ERROR: " + signatureUrl + " names a USERS.TVO of " +
            std::to_string(signature->compiledSize) +
            " bytes, more than the memory free here; nothing was fetched",
        kLightRed);
    return pair;
  }
  const std::string compiledUrl =
      UrlOf(options.url, formats::PublishedCompiledName(signature->sequence));
  const auto size = static_cast<std::size_t>(signature->compiledSize);
  platform::Write("Downloading:");
  kit::ProgressBar bar(platform::WhereY());
  bar.DrawEmpty();
  platform::TransferResult tvo = platform::FetchUrl(
      compiledUrl, size, limits, [&](std::int64_t received, std::int64_t /*total*/) {
        ShowProgress(bar, received, static_cast<std::int64_t>(size));
      });
  if (tvo.status == platform::TransferStatus::kFetched && size == 0) bar.Fill();
  platform::WriteLn();
  if (tvo.status == platform::TransferStatus::kTooLarge) {
    Say("ERROR: " + compiledUrl + " is longer than the " + std::to_string(size) +
            " bytes USERS.SIG signed",
        kLightRed);
    return pair;
  }
  if (tvo.status != platform::TransferStatus::kFetched) {
    Say(WhyNot(compiledUrl, tvo), kLightRed);
    return pair;
  }
  if (tvo.bytes.size() != size) {
    Say("ERROR: " + compiledUrl + " is cut: " + std::to_string(tvo.bytes.size()) + " of the " +
            std::to_string(size) + " bytes USERS.SIG signed",
        kLightRed);
    return pair;
  }
  if (!formats::VerifyCompiledBytes(tvo.bytes, *signature, *signer)) {
    Say("ERROR: " + compiledUrl +
            " does not verify under SIGNER: changed, or signed by another key",
        kLightRed);
    return pair;
  }

  // Nothing is written yet: the run stores the pair once it has converted
  // it (StoreFetchedPair), so that a pair the site refuses leaves the stored
  // one as it was.
  pair.outcome = FetchOutcome::kFetched;
  pair.compiled = std::move(tvo.bytes);
  pair.signature = *signature;
  pair.staleWarning = StaleWarning(signature->sequence, options.maxAgeDays);
  return pair;
}

void SayStaleWarning(const FetchedPair& pair, const formats::ConverterSettings& settings) {
  if (pair.staleWarning.empty()) return;
  Say(pair.staleWarning, platform::kWarningColour);
  (void)AppendToRunLog(settings.LogPath(), FetchLogLines(pair.staleWarning, platform::Now()));
}

void StoreFetchedPair(std::span<const std::uint8_t> compiled,
                      const formats::SignatureFile& signature,
                      const formats::ConverterSettings& settings) {
  // The compiled file first, so that the USERS.SIG beside it never names a
  // compiled file that is not yet there.
  const std::string directory = settings.DatabasePath();
  StoreFile(directory, kCompiledTempName, formats::kCompiledFileName, compiled);
  const std::string text = formats::SignatureFileText(signature);
  StoreFile(directory, kSignatureTempName, formats::kSignatureFileName,
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()),
                                          text.size()));
}

}  // namespace converter
