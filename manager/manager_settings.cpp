/*
 * Finds settings by searching each line for a key word in any case, then collects the digits that
 * follow, so that blanks and other characters around a number do not matter. ReadManagerSettings
 * scans the shared SettingsFile and fills the kit's globals, while the level functions read
 * through a file object of their own and hand their results back. FindLevel and DescribeLevelLine
 * both leave the numbers to ValuesAfterKey, so a level's security and days are read by the same
 * rules in a lookup and in a listing.
 */
#include "manager/manager_settings.h"

#include <algorithm>

#include "kit/keys.h"
#include "kit/text_dates.h"
#include "manager/manager_state.h"
#include "platform/text_file.h"

namespace manager {
namespace {

constexpr std::uint16_t kMaxSites = 80;
constexpr std::string_view kSiteCountKey = "TNUM";
constexpr std::string_view kDateOrderKey = "OUTPUT DATE FORMAT";
constexpr std::string_view kLevelKey = "LEVEL";

// The digits of `text` up to its first ";", every other character skipped.
// A value past `limit` is `limit`: long digit runs in a hand-written file
// must neither wrap nor overflow.
struct Digits {
  std::uint32_t value = 0;
  char first = 0;  // 0 when there was no digit
};

Digits CollectDigits(std::string_view text, std::uint32_t limit) {
  Digits digits;
  for (char c : text) {
    if (c == ';') break;
    if (c < '0' || c > '9') continue;
    if (digits.first == 0) digits.first = c;
    // Worked out in 64 bits and cut at each digit, so the value stays at the limit once it gets
    // there: with limit 80, "100" goes 1, 10, 80.
    const std::uint64_t next = std::uint64_t{digits.value} * 10 + std::uint32_t(c - '0');
    digits.value = static_cast<std::uint32_t>(std::min<std::uint64_t>(next, limit));
  }
  return digits;
}

// substr throws when its start lies past the end; a key that ends its line gives empty text here
// instead.
std::string_view From(std::string_view text, std::size_t at) {
  return at < text.size() ? text.substr(at) : std::string_view{};
}

// "security , days" with a comment cut off: the digits on either side of the
// first comma.
LevelValues ValuesAfterKey(std::string_view rest) {
  rest = rest.substr(0, rest.find(';'));
  const std::size_t comma = rest.find(',');
  LevelValues values;
  values.security =
      static_cast<std::uint16_t>(CollectDigits(rest.substr(0, comma), kMaxSecurity).value);
  // Without a comma all digits count as security and days stays 0.
  if (comma != std::string_view::npos) {
    values.days =
        static_cast<std::int16_t>(CollectDigits(rest.substr(comma + 1), kMaxLevelDays).value);
  }
  return values;
}

// A number without its leading zeros, however many digits it has.
std::string PlainNumber(std::string_view digitsOnly) {
  // Handled as text, so no length can overflow: "007" gives "7", while "000" and "" give "0".
  const std::size_t first = digitsOnly.find_first_not_of('0');
  return first == std::string_view::npos ? "0" : std::string(digitsOnly.substr(first));
}

std::string OnlyDigits(std::string_view text) {
  std::string digits;
  for (char c : text) {
    if (c >= '0' && c <= '9') digits += c;
  }
  return digits;
}

// A reader of its own starts at the first line and leaves the read position of SettingsFile alone.
class OwnSettingsFile {
 public:
  OwnSettingsFile() { file_.Assign(kSettingsFileName); }
  bool Open() { return file_.Reset(); }
  bool ReadLine(std::string& line) { return file_.ReadLine(line); }

 private:
  platform::TextFile file_;
};

}  // namespace

void ReadManagerSettings() {
  // SettingsFile must be assigned by now; Reset takes it back to its first line, and it stays open
  // for the caller to close.
  if (!SettingsFile.Reset()) return;
  std::string line;
  while (SettingsFile.ReadLine(line)) {
    // Keys are found in the uppercase copy but values are cut from the line itself, so UpperText
    // has to keep every character in its place.
    const std::string upper = kit::UpperText(line);
    if (const std::size_t p = upper.find(kSiteCountKey); p != std::string::npos) {
      kit::SiteCount = static_cast<std::uint16_t>(
          CollectDigits(From(line, p + kSiteCountKey.size()), kMaxSites).value);
    }
    if (const std::size_t q = upper.find(kDateOrderKey); q != std::string::npos) {
      // The last line that names the date order decides it, either way.
      kit::EuropeanDates = CollectDigits(From(line, q + kDateOrderKey.size()), 9).first == '1';
    }
  }
}

bool IsLevelLine(std::string_view line) {
  return !line.empty() && line.front() != ';' &&
         kit::UpperText(line).find(kLevelKey) != std::string::npos;
}

LevelValues LookupLevel(std::int16_t level) {
  return FindLevel(level).value_or(LevelValues{});
}

std::optional<LevelValues> FindLevel(std::int16_t level) {
  OwnSettingsFile file;
  if (!file.Open()) return std::nullopt;
  const std::string key = std::string(kLevelKey) + kit::NumberText(level);
  std::string line;
  while (file.ReadLine(line)) {
    if (!line.empty() && line.front() == ';') continue;
    const std::size_t p = kit::UpperText(line).find(key);
    // For level 1, "LEVEL12=100,30" matches at "LEVEL1"; skipping the 2 leaves "=100,30", which
    // gives security 100 and days 30.
    if (p == std::string::npos) continue;
    // The key and the one character after it, as a rule "=".
    return ValuesAfterKey(From(line, p + key.size() + 1));
  }
  return std::nullopt;
}

void LevelNumberAt(int k, std::string& text) {
  OwnSettingsFile file;
  if (!file.Open()) return;
  int count = 0;
  std::string line;
  while (count != k && file.ReadLine(line)) {
    if (!IsLevelLine(line)) continue;
    // Counted before the "=" is looked for, so a line without one still takes its place in the
    // numbering.
    ++count;
    const std::string upper = kit::UpperText(line);
    const std::size_t afterKey = upper.find(kLevelKey) + kLevelKey.size();
    const std::size_t equals = upper.find('=', afterKey);
    if (equals == std::string::npos) continue;
    if (count == k) text = OnlyDigits(std::string_view(line).substr(afterKey, equals - afterKey));
  }
}

LevelLine DescribeLevelLine(std::string_view line) {
  const std::string upper = kit::UpperText(line);
  LevelLine described;
  if (upper.find(kLevelKey) == std::string::npos) return described;
  const std::size_t afterKey = upper.find(kLevelKey) + kLevelKey.size();
  const std::size_t equals = upper.find('=', afterKey);
  if (equals == std::string::npos) {
    const std::string_view rest = From(line, afterKey);
    // The comment is cut off first, or digits in it would join the level number.
    described.number = PlainNumber(OnlyDigits(rest.substr(0, rest.find(';'))));
    return described;
  }
  described.number = PlainNumber(OnlyDigits(line.substr(afterKey, equals - afterKey)));
  described.values = ValuesAfterKey(From(line, equals + 1));
  return described;
}

}  // namespace manager
