/*
 * Turns two parsed ini files into one checked SiteSettings, or into a single error line.
 * ReadSiteSettings loads the files and hands them to ParseSiteSettings, which takes main.ini's
 * values through ParseMainIni wherever the site file is silent. A Reader carries the first error
 * through all the steps, and the later steps look at it before they go on. `settings` is filled
 * only when no error was met, so callers test it before anything else in the result.
 */
#include "converter/synchronet/site_settings.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "converter/synchronet/user_tab.h"

namespace converter::synchronet {
namespace {

// The whole text has to be a decimal number: "", " 12", "+12", "12x" and a value too big for a
// long give nothing. "-3" does pass, so callers check the range themselves.
std::optional<long> Number(std::string_view text) {
  long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string WithSlash(std::string path) {
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

// Holds references to the ini and its file name, so both must outlive it.
struct Reader {
  const IniFile& ini;
  const std::string& file;
  std::string error;

  // Only the first failure is kept, so the line shown is about the earliest problem and callers
  // may go on reading other keys after one has failed.
  bool Fail(std::string_view section, std::string_view key, std::string_view what) {
    if (error.empty()) {
      error =
          file + ": [" + std::string(section) + "] " + std::string(key) + ": " + std::string(what);
    }
    return false;
  }
  std::optional<std::string> Text(std::string_view section, std::string_view key, bool required) {
    std::optional<std::string> value = ini.Find(section, key);
    if (!value && required) Fail(section, key, "missing");
    return value;
  }
  // An absent optional key and a bad value both come back empty; only `error` tells them apart.
  // Both `low` and `high` are allowed values.
  std::optional<long> Integer(std::string_view section, std::string_view key, long low, long high,
                              bool required) {
    std::optional<std::string> text = Text(section, key, required);
    if (!text) return std::nullopt;
    std::optional<long> value = Number(*text);
    if (!value || *value < low || *value > high) {
      Fail(section, key,
           "\"" + *text + "\" is not a number " + std::to_string(low) + "-" + std::to_string(high));
      return std::nullopt;
    }
    return value;
  }
  std::optional<std::string> Flags(std::string_view section, std::string_view key) {
    std::optional<std::string> text = Text(section, key, false);
    if (!text) return std::nullopt;
    std::optional<std::string> flags = FlagsText(*text);
    if (!flags) Fail(section, key, "\"" + *text + "\" is not a set of letters A-Z");
    return flags;
  }
};

constexpr std::array<std::string_view, 11> kSiteKeys = {
    "number",     "tag",        "database",   "log",        "ctrl",       "expired_level",
    "new_flags1", "new_flags2", "new_flags3", "new_flags4", "new_exempt",
};

bool KnownSiteKey(std::string_view key) {
  return key == "new_rest" || std::find(kSiteKeys.begin(), kSiteKeys.end(), key) != kSiteKeys.end();
}

// Letters and digits are compared as plain ASCII, so the answer does not change with the locale
// and accented letters are refused.
bool TagFits(std::string_view tag) {
  return !tag.empty() && tag.size() <= 8 && std::all_of(tag.begin(), tag.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  });
}

// Reads the ranges in file order, then sorts them and walks them once to prove that each value
// 0-65535 has exactly one level. LevelFor depends on this.
void ReadLevels(Reader& r, SiteSettings& s) {
  for (const IniEntry& e : r.ini.entries) {
    if (e.section != "levels") continue;
    // A key is "10-20" or a single "10". Without a dash the substr takes the whole key, and `last`
    // becomes the same number as `first`. A key such as "-5" fails because the text before its
    // dash is empty.
    const std::size_t dash = e.key.find('-');
    std::optional<long> first = Number(std::string_view(e.key).substr(0, dash));
    std::optional<long> last =
        dash == std::string::npos ? first : Number(std::string_view(e.key).substr(dash + 1));
    if (!first || !last || *first < 0 || *last > 65535 || *first > *last) {
      r.Fail("levels", e.key, "not a range of security values 0-65535");
      return;
    }
    std::optional<long> level = Number(e.value);
    if (!level || *level < 0 || *level > kHighestLevel) {
      r.Fail("levels", e.key, "\"" + e.value + "\" is not a level 0-99");
      return;
    }
    // The narrowing casts lose nothing, because the range checks above have already bounded all
    // three numbers.
    s.levels.push_back({std::uint16_t(*first), std::uint16_t(*last), std::uint8_t(*level)});
  }
  std::sort(s.levels.begin(), s.levels.end(),
            [](const LevelRange& a, const LevelRange& b) { return a.first < b.first; });
  // `next` is the lowest value not covered yet. After 0-9 it is 10: a range starting at 8
  // overlaps, and one starting at 12 leaves 10-11 without a level. It is a long so that 65535 + 1
  // becomes 65536 and does not wrap to 0.
  long next = 0;
  for (const LevelRange& range : s.levels) {
    if (range.first < next) {
      r.Fail("levels", std::to_string(range.first) + "-" + std::to_string(range.last),
             "overlaps another range");
      return;
    }
    if (range.first > next) {
      r.Fail("levels", std::to_string(next) + "-" + std::to_string(range.first - 1),
             "no level for these security values");
      return;
    }
    next = long(range.last) + 1;
  }
  if (next <= 65535) {
    r.Fail("levels", std::to_string(next) + "-65535", "no level for these security values");
  }
}

}  // namespace

// Finds the first range that starts above `security` and steps back one. With 0-9 and 10-65535,
// the value 10 finds the end and steps back to the second range. It relies on the ascending order
// and does not look at `last`; with no range at or below the value the answer is 0.
std::uint8_t SiteSettings::LevelFor(std::uint16_t security) const {
  auto range =
      std::upper_bound(levels.begin(), levels.end(), security,
                       [](std::uint16_t value, const LevelRange& r) { return value < r.first; });
  return range == levels.begin() ? 0 : std::prev(range)->level;
}

MainIni ParseMainIni(const IniFile& main, const std::string& ctrl) {
  MainIni m;
  std::string data = main.Find("dir", "data").value_or("../data/");
  // A relative data directory counts from ctrl, so "../data/" under "/sbbs/ctrl" becomes
  // "/sbbs/ctrl/../data/".
  if (data.empty() || data.front() != '/') data = WithSlash(ctrl) + data;
  m.dataDirectory = WithSlash(data);
  // The first deldays in whatever section decides. If it is negative or no number, the search
  // still ends there and delDays stays empty, which keeps deleted users' numbers from being taken
  // again.
  for (const IniEntry& e : main.entries) {
    if (e.key == "deldays") {
      if (std::optional<long> days = Number(e.value); days && *days >= 0) m.delDays = int(*days);
      break;
    }
  }
  // A missing, unreadable or out-of-range level is left empty and not reported here;
  // ParseSiteSettings decides whether it is needed.
  auto level = [&](std::string_view section) -> std::optional<int> {
    std::optional<std::string> text = main.Find(section, "level");
    std::optional<long> value = text ? Number(*text) : std::nullopt;
    if (!value || *value < 0 || *value > kHighestLevel) return std::nullopt;
    return int(*value);
  };
  m.expiredLevel = level("expired");
  m.newUserLevel = level("newuser");
  // Flags that cannot be read become 26 blanks, which is no letter set, so newFlags, newExempt and
  // newRest keep their width.
  auto flags = [&](std::string_view key) {
    return FlagsText(main.Find("newuser", key).value_or("")).value_or(std::string(26, ' '));
  };
  for (std::size_t i = 0; i < 4; ++i) m.newFlags[i] = flags("flags" + std::to_string(i + 1));
  m.newExempt = flags("exemptions");
  m.newRest = flags("restrictions");
  return m;
}

// Checks run from the file's form to its meaning: bad lines, unknown keys, the [site] values, the
// defaults from main.ini, and the levels last.
SettingsRead ParseSiteSettings(const IniFile& ini, const std::string& fileName, const IniFile& main,
                               const std::string& mainName) {
  SettingsRead result;
  Reader r{ini, fileName, {}};
  if (!ini.badLines.empty()) {
    result.error = fileName + ": line " + std::to_string(ini.badLines.front()) +
                   ": not a section nor \"key = value\"";
    return result;
  }
  // An unknown key is refused, so a misspelt optional setting cannot quietly fall back to its
  // default.
  for (const IniEntry& e : ini.entries) {
    if (e.section == "site" && KnownSiteKey(e.key)) continue;
    if (e.section == "levels") continue;
    r.Fail(e.section, e.key, "not a setting of this file");
  }
  SiteSettings s;
  if (std::optional<long> n = r.Integer("site", "number", 1, 80, true)) s.siteNumber = int(*n);
  if (std::optional<std::string> tag = r.Text("site", "tag", true)) {
    if (!TagFits(*tag)) r.Fail("site", "tag", "\"" + *tag + "\" is not 1-8 letters or digits");
    s.tag = *tag;
  }
  s.database = r.Text("site", "database", false).value_or("");
  s.log = r.Text("site", "log", false).value_or("");
  if (std::optional<std::string> ctrl = r.Text("site", "ctrl", true)) {
    if (ctrl->empty()) r.Fail("site", "ctrl", "empty: Synchronet's ctrl directory is needed");
    s.ctrl = *ctrl;
  }
  // Stops here because ParseMainIni needs a usable ctrl to place the data directory.
  if (!r.error.empty()) {
    result.error = r.error;
    return result;
  }
  result.main = ParseMainIni(main, s.ctrl);
  if (std::optional<long> level = r.Integer("site", "expired_level", 0, kHighestLevel, false)) {
    s.expiredLevel = std::uint8_t(*level);
  } else if (r.error.empty() && result.main.expiredLevel) {
    s.expiredLevel = std::uint8_t(*result.main.expiredLevel);
  } else {
    r.Fail("site", "expired_level", "missing, and " + mainName + " gives no [expired] level");
  }
  // A bad flag text also takes the fallback here, but its error keeps the settings from being
  // returned.
  for (std::size_t i = 0; i < 4; ++i) {
    s.newFlags[i] =
        r.Flags("site", "new_flags" + std::to_string(i + 1)).value_or(result.main.newFlags[i]);
  }
  s.newExempt = r.Flags("site", "new_exempt").value_or(result.main.newExempt);
  s.newRest = r.Flags("site", "new_rest").value_or(result.main.newRest);
  if (!ini.HasSection("levels") && r.error.empty()) {
    r.Fail("levels", "0-65535", "missing: every security value needs a level");
  }
  if (r.error.empty()) ReadLevels(r, s);
  if (!r.error.empty()) {
    result.error = r.error;
    return result;
  }
  result.settings = std::move(s);
  return result;
}

SettingsRead ReadSiteSettings(const std::string& settingsPath) {
  SettingsRead result;
  std::optional<IniFile> ini = ReadIni(settingsPath);
  if (!ini) {
    result.error = settingsPath + ": cannot be read";
    return result;
  }
  const std::optional<std::string> ctrl = ini->Find("site", "ctrl");
  const std::string mainName = WithSlash(ctrl.value_or("")) + "main.ini";
  // With no ctrl named, an empty main.ini is passed on, so that ParseSiteSettings reports the ctrl
  // key itself and not an unreadable "main.ini".
  std::optional<IniFile> main = ctrl && !ctrl->empty() ? ReadIni(mainName) : IniFile{};
  if (!main) {
    result.error = mainName + ": cannot be read (the [site] ctrl of " + settingsPath + ")";
    return result;
  }
  return ParseSiteSettings(*ini, settingsPath, *main, mainName);
}

}  // namespace converter::synchronet
