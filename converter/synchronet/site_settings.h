#pragma once
// What a Synchronet site's converter is set to: its own SBBSTAVO.INI and
// what it takes from the BBS's ctrl/main.ini. Every setting missing or wrong
// is refused in one line that names the key and the file, before any user
// file is opened.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "converter/synchronet/ini_file.h"

namespace converter::synchronet {

inline constexpr char kSettingsFileName[] = "SBBSTAVO.INI";

// Network security values first..last (inclusive) become `level`.
struct LevelRange {
  std::uint16_t first = 0, last = 0;
  std::uint8_t level = 0;
};

// What main.ini says the converter needs.
struct MainIni {
  std::string dataDirectory;  // with its trailing "/"
  // Days a deleted user's number waits before a new user may take it; none
  // is taken again when main.ini does not say.
  std::optional<int> delDays;
  std::optional<int> expiredLevel;      // [expired] level
  std::optional<int> newUserLevel;      // [newuser] level
  std::array<std::string, 4> newFlags;  // [newuser] flags1..flags4, as 26 letter places
  std::string newExempt, newRest;       // [newuser] exemptions, restrictions
};

struct SiteSettings {
  int siteNumber = 0;
  std::string tag;
  std::string database;  // where USERS.TVO arrives; "" beside the settings
  std::string log;       // "" beside the settings
  std::string ctrl;
  std::uint8_t expiredLevel = 0;
  std::array<std::string, 4> newFlags;  // 26 letter places each
  std::string newExempt, newRest;
  std::vector<LevelRange> levels;  // ascending, covering 0-65535 without a gap

  std::uint8_t LevelFor(std::uint16_t security) const;
};

struct SettingsRead {
  std::optional<SiteSettings> settings;
  MainIni main;
  std::string error;  // the one line when refused
};

// `settings` as read from the file named `fileName`; `main` is ctrl's
// main.ini, which gives the defaults the file leaves out.
SettingsRead ParseSiteSettings(const IniFile& settings, const std::string& fileName,
                               const IniFile& main, const std::string& mainName);
MainIni ParseMainIni(const IniFile& main, const std::string& ctrl);
// Reads both files: SBBSTAVO.INI from `settingsPath`, then main.ini from the
// ctrl directory it names.
SettingsRead ReadSiteSettings(const std::string& settingsPath);

}  // namespace converter::synchronet
