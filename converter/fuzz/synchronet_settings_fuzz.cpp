// Any bytes as SBBSTAVO.INI and as main.ini: the settings are taken or
// refused in one line naming the file, and what is taken holds together (a
// level for every security value, levels and the site number in range).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "converter/synchronet/ini_file.h"
#include "converter/synchronet/site_settings.h"
#include "converter/synchronet/user_tab.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace converter::synchronet;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // A NUL byte splits the input into the two files.
  const std::size_t nul = text.find('\0');
  const IniFile settings = ParseIni(text.substr(0, nul));
  const IniFile main = ParseIni(nul == std::string_view::npos ? "" : text.substr(nul + 1));
  const SettingsRead read = ParseSiteSettings(settings, "SBBSTAVO.INI", main, "main.ini");
  if (!read.settings) {
    Check(!read.error.empty() && read.error.find('\n') == std::string::npos);
    Check(read.error.starts_with("SBBSTAVO.INI: "));
    return 0;
  }
  const SiteSettings& s = *read.settings;
  Check(read.error.empty());
  Check(s.siteNumber >= 1 && s.siteNumber <= 80);
  Check(s.expiredLevel <= kHighestLevel);
  Check(!s.levels.empty() && s.levels.front().first == 0 && s.levels.back().last == 65535);
  for (std::size_t i = 1; i < s.levels.size(); ++i) {
    Check(s.levels[i].first == s.levels[i - 1].last + 1);
  }
  for (const LevelRange& r : s.levels) Check(r.level <= kHighestLevel);
  for (const std::string& flags : s.newFlags) Check(flags.size() == 26);
  Check(!read.main.dataDirectory.empty() && read.main.dataDirectory.back() == '/');
  return 0;
}
