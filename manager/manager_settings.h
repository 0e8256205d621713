#pragma once
// TAVOMGR.CFG, the administrator's text settings: the number of sites, the
// order of dates and the subscription levels. The start-up scan reads the
// file once; the level lookups open it afresh each time, so a level line
// edited while the manager runs counts at the next lookup.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace manager {

// A level's values as a level line gives them, limited to the record's
// ranges (a larger number in the file counts as the largest one).
struct LevelValues {
  std::uint16_t security = 0;
  std::int16_t days = 0;
};

inline constexpr std::uint16_t kMaxSecurity = 65535;
inline constexpr std::int16_t kMaxLevelDays = 32767;

// From the first line of the open SettingsFile: SiteCount (TNUM, at most 80)
// and EuropeanDates (OUTPUT DATE FORMAT, the first digit 1 or none of the
// line). Lines beginning with ";" count here as well.
void ReadManagerSettings();

// The first level line, in file order, that contains "LEVEL" and the number:
// the key of level 1 is part of "LEVEL12", so a LEVEL12 line placed first
// answers for level 1 too. (0, 0) when the file cannot be opened or no line
// has the key.
LevelValues LookupLevel(std::int16_t level);
// The same, but nothing when the file cannot be opened or no line has the
// key, so that a level nobody defined can be refused.
std::optional<LevelValues> FindLevel(std::int16_t level);

// The level number text (its digits) of the k-th level line. `text` is left
// as it was when there is no such line or the line has no "=".
void LevelNumberAt(int k, std::string& text);

// A level line: not beginning with ";" and holding LEVEL in any case.
bool IsLevelLine(std::string_view line);

// One level line as the levels window lists it.
struct LevelLine {
  std::string number;  // the level number, as a number would be written
  LevelValues values;
};
// The line's own values; a line without "=" shows its digits as the number
// and security and days 0.
LevelLine DescribeLevelLine(std::string_view line);

}  // namespace manager
