/*
 * Finds the site key table, checks it and reads it into a SiteKeys. LoadSiteKeys guards the
 * process memory, has CheckFile judge the file, then sends each line that is neither blank nor a
 * comment to ParseSigner or ParseLine. The parsers only word the problem; LoadSiteKeys adds the
 * path and line number. The first bad line refuses the whole table, so a caller never gets part of
 * one.
 */
#include "kit/site_keys.h"

#include <cctype>
#include <climits>

#include "kit/refusal.h"
#include "kit/secret_file.h"
#include "platform/io_error.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "platform/text_file.h"

namespace kit {

namespace {

constexpr char kFileName[] = "SITEKEYS.CFG";
constexpr char kLineFix[] = "write SITE<n>=<key> or SITE<n>=<key>,<second key>";

bool IsDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A decimal number with an optional sign; false when it is not one or does
// not fit the range. Up to 19 digits are read before the range is checked,
// so an overlong number is "out of range" rather than "malformed".
enum class Number { kOk, kMalformed, kOutOfRange };

// Takes off the sign, then leading zeros, then adds up the digits: "-0042" gives -42. `value` is
// written only on kOk, so a caller must look at the result first.
Number ParseNumber(std::string_view s, bool allowSign, long long min, long long max,
                   long long& value) {
  bool negative = false;
  if (allowSign && !s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (!IsDigits(s)) return Number::kMalformed;
  while (s.size() > 1 && s.front() == '0') s.remove_prefix(1);
  // Eighteen digits stay below the largest long long, so the sum below cannot overflow. Leading
  // zeros are gone by now and do not count towards the length.
  if (s.size() > 18) return Number::kOutOfRange;
  long long v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  // The sign goes on before the range check, so -2147483648 passes as a 32-bit key while
  // 2147483648 does not.
  if (negative) v = -v;
  if (v < min || v > max) return Number::kOutOfRange;
  value = v;
  return Number::kOk;
}

// One parsed SITE line. Once ParseLine has returned true, site is 1..80, and LoadSiteKeys
// subtracts 1 from it to index its arrays without a further check.
struct Line {
  int site = 0;
  std::int32_t first = 0, second = 0;
  bool hasSecond = false;
};

// Parses one SITE<n>=<key>[,<key>] line; on failure `problem` says what is
// wrong and how to put it right, without repeating any part of the line.
bool ParseLine(std::string_view text, Line& line, std::string& problem) {
  // For "SITE12=5,-7" the name is "SITE12", the first key text "5" and the second "-7". Without
  // "=" the whole text becomes the name, and the next test refuses it.
  std::size_t equals = text.find('=');
  std::string_view name = Trim(text.substr(0, equals));
  // The length is tested before the letters, so name[0] to name[3] exist and at least one
  // character is left for the number.
  if (equals == std::string_view::npos || name.size() < 5 ||
      std::toupper(static_cast<unsigned char>(name[0])) != 'S' ||
      std::toupper(static_cast<unsigned char>(name[1])) != 'I' ||
      std::toupper(static_cast<unsigned char>(name[2])) != 'T' ||
      std::toupper(static_cast<unsigned char>(name[3])) != 'E') {
    problem = std::string("malformed line; ") + kLineFix;
    return false;
  }
  std::string_view keys = text.substr(equals + 1);
  std::size_t comma = keys.find(',');
  std::string_view firstText = Trim(keys.substr(0, comma));
  std::string_view secondText;
  if (comma != std::string_view::npos) {
    // A comma promises a second key, so "5," is malformed rather than a single key. With "5,6,7"
    // the second text is "6,7", which fails later as a number.
    secondText = Trim(keys.substr(comma + 1));
    if (secondText.empty()) {
      problem = std::string("malformed line; ") + kLineFix;
      return false;
    }
  }

  long long value = 0;
  // No sign is allowed here: "SITE-3" is malformed, while "SITE0" and "SITE81" are out of range.
  // "SITE007" means site 7.
  switch (ParseNumber(name.substr(4), false, 1, 80, value)) {
    case Number::kMalformed:
      problem = std::string("malformed line; ") + kLineFix;
      return false;
    case Number::kOutOfRange:
      problem = "site number outside 1..80; use a site number from 1 to 80";
      return false;
    case Number::kOk:
      line.site = static_cast<int>(value);
  }

  std::string_view keyTexts[2] = {firstText, secondText};
  std::int32_t* targets[2] = {&line.first, &line.second};
  line.hasSecond = comma != std::string_view::npos;
  for (int i = 0; i < (line.hasSecond ? 2 : 1); ++i) {
    if (ParseNumber(keyTexts[i], true, INT32_MIN, INT32_MAX, value) != Number::kOk) {
      problem = std::string(i == 0 ? "key" : "second key") +
                " is not a signed 32-bit number; use a whole number from -2147483648 to "
                "2147483647";
      return false;
    }
    *targets[i] = static_cast<std::int32_t>(value);
  }
  if (!line.hasSecond) line.second = line.first;
  return true;
}

constexpr char kSignerName[] = "SIGNER";
constexpr char kSignerFix[] =
    "write SIGNER=<base64 public key> as \"tavokeys signing-key new\" wrote it";

// Whether the line is the SIGNER line (the name in any case, blanks before
// the "="), whatever its value.
bool IsSignerLine(std::string_view text) {
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return false;
  const std::string_view name = Trim(text.substr(0, equals));
  // The length must match exactly, so the loop below stays inside both strings and a longer name
  // such as "SIGNERS" is left to ParseLine.
  if (name.size() != sizeof kSignerName - 1) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(name[i])) != kSignerName[i]) return false;
  }
  return true;
}

bool ParseSigner(std::string_view text, platform::PublicKey& key, std::string& problem) {
  // Only for a line IsSignerLine accepted, which therefore has an "=". The first one is taken, so
  // "=" padding at the end of the base64 stays in the value.
  const std::string_view value = Trim(text.substr(text.find('=') + 1));
  if (!platform::FromBase64(value, key)) {
    problem = std::string("malformed SIGNER line; ") + kSignerFix;
    return false;
  }
  return true;
}

std::string MissingTableFix(int site) {
  // Site 0, the default of LoadSiteKeys, means no particular site, and the advice is then to
  // create a table.
  if (site <= 0) return "create it with \"tavokeys new\" or set TAVO_SITEKEYS to its path";
  const std::string n = std::to_string(site);
  return "ask the network's administrator for site " + n + "'s line (tavokeys extract " + n +
         " SITEKEYS.CFG -o SITE" + n +
         ".CFG), save it here with chmod 600, or set "
         "TAVO_SITEKEYS to its path";
}

bool CheckFile(const std::string& path, std::string& error, int site) {
  // A table someone else could write would hand him every password this
  // program derives.
  std::string problem;
  switch (CheckSecretFile(path, "point TAVO_SITEKEYS at the site key table itself", problem)) {
    case SecretFileCheck::kUsable:
      return true;
    case SecretFileCheck::kMissing:
      error = Refusal(path, 0, "site key table not found; " + MissingTableFix(site)).Said();
      return false;
    case SecretFileCheck::kRefused:
      error = Refusal(path, 0, problem).Said();
      return false;
  }
  return false;
}

}  // namespace

std::string SiteKeyPath(const std::string& directory) {
  std::optional<std::string> chosen = platform::GetEnv("TAVO_SITEKEYS");
  if (chosen && !chosen->empty()) return *chosen;
  if (directory.empty()) return kFileName;
  char last = directory.back();
  // A separator is added only where the directory lacks one: "C:\TAVO" and "C:\TAVO\" both give
  // "C:\TAVO\SITEKEYS.CFG".
  return directory + (last == '/' || last == '\\' ? "" : "\\") + kFileName;
}

std::optional<SiteKeys> LoadSiteKeys(const std::string& path, std::string& error, int site) {
  error.clear();
  // Before the first key is in memory: a core file or a debugger attached
  // later would hand them out.
  if (!platform::KeepMemoryPrivate()) {
    error = Refusal(path, 0,
                    "not read: the system refused to keep it out of core dumps; allow prctl "
                    "and setrlimit for this program")
                .Said();
    return std::nullopt;
  }
  if (!CheckFile(path, error, site)) return std::nullopt;

  platform::TextFile file;
  file.Assign(path);
  try {
    if (!file.Reset()) {
      // Only a table of root's gets here unread by someone else; chmod
      // cannot help him then.
      const unsigned user = platform::UserId();
      error = platform::GetFileInfo(path).owner != user
                  ? Refusal(path, 0,
                            "cannot be read by this user; run chown " + std::to_string(user) + " " +
                                path)
                        .Said()
                  : Refusal(path, 0, "cannot be read; make it readable by its owner (chmod 600)")
                        .Said();
      return std::nullopt;
    }
    SiteKeys keys;
    // The line each site was defined on, 0 for none, with site 1 at index 0; a second line for a
    // site can then name the first.
    std::array<int, 80> definedOn{};
    std::string text;
    int number = 0;
    int signerOn = 0;
    bool any = false;
    while (file.ReadLine(text)) {
      ++number;
      std::string_view content = Trim(text);
      // A cut key could still parse, as a different number, so a cut line is refused before
      // parsing. Comments may be of any length, since nothing is read from them.
      if (file.LastLineCut() && !content.empty() && content.front() != ';') {
        error = Refusal(path, number, std::string("line too long; ") + kLineFix).Said();
        return std::nullopt;
      }
      if (content.empty() || content.front() == ';') continue;
      // Comes before ParseLine, which would refuse the SIGNER line as malformed.
      if (IsSignerLine(content)) {
        if (signerOn != 0) {
          error = Refusal(path, number,
                          "SIGNER appears twice (first on line " + std::to_string(signerOn) +
                              "); a network has one signing key, keep one line")
                      .Said();
          return std::nullopt;
        }
        platform::PublicKey signer{};
        std::string problem;
        if (!ParseSigner(content, signer, problem)) {
          error = Refusal(path, number, problem).Said();
          return std::nullopt;
        }
        signerOn = number;
        keys.signer = signer;
        continue;
      }
      Line line;
      std::string problem;
      if (!ParseLine(content, line, problem)) {
        error = Refusal(path, number, problem).Said();
        return std::nullopt;
      }
      // A reference, so that setting it to the line number below records the site in definedOn.
      int& first = definedOn[line.site - 1];
      if (first != 0) {
        error = Refusal(path, number,
                        "site " + std::to_string(line.site) + " appears twice (first on line " +
                            std::to_string(first) + "); keep one line per site")
                    .Said();
        return std::nullopt;
      }
      first = number;
      keys.present[line.site - 1] = true;
      keys.first[line.site - 1] = line.first;
      keys.second[line.site - 1] = line.second;
      any = true;
    }
    // Only SITE lines set `any`, so a table with nothing but a SIGNER line is refused as well.
    if (!any) {
      error = Refusal(path, 0, "holds no site keys; add SITE<n>=<key> lines").Said();
      return std::nullopt;
    }
    return keys;
  } catch (const platform::IoError& e) {
    error = ReadFailure(path, e.Code());
    return std::nullopt;
  }
}

bool LoadSiteKeyTable(const std::string& path, std::string& error, SiteKeys& table) {
  // No site is passed, so a missing table gets the general advice. `table` is assigned only after
  // the whole file has been accepted.
  std::optional<SiteKeys> keys = LoadSiteKeys(path, error);
  if (!keys) return false;
  table = *keys;
  return true;
}

}  // namespace kit
