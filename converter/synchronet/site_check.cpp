/*
 * Turns one settings path into report lines and a yes or no. CheckSite reads the settings,
 * describes them, looks for USERS.TVO, then opens a read-only SynchronetStore and runs its Check.
 * Each stage needs the settings read first, and a refusal by the settings or the store adds its
 * own line and leaves `sound` false.
 */
#include "converter/synchronet/site_check.h"

#include "converter/synchronet/site_settings.h"
#include "converter/synchronet/synchronet_store.h"
#include "platform/record_file.h"

namespace converter::synchronet {
namespace {

// An empty `directory` means the settings file's own: "/sbbs/SBBSTAVO.INI" gives
// "/sbbs/USERS.TVO", and a bare "SBBSTAVO.INI" gives "USERS.TVO", relative to the current
// directory.
std::string Beside(const std::string& directory, const std::string& settingsPath,
                   const std::string& name) {
  std::string base = directory;
  if (base.empty()) {
    const std::size_t slash = settingsPath.find_last_of('/');
    base = slash == std::string::npos ? "" : settingsPath.substr(0, slash + 1);
  }
  if (!base.empty() && base.back() != '/') base += '/';
  return base + name;
}

// A range of one value is shown without a dash, so 0-9 to 10 and 10-10 to 20 read "0-9 -> 10, 10
// -> 20".
std::string LevelsText(const SiteSettings& s) {
  std::string text;
  for (const LevelRange& r : s.levels) {
    if (!text.empty()) text += ", ";
    text += std::to_string(r.first);
    if (r.last != r.first) text += "-" + std::to_string(r.last);
    text += " -> " + std::to_string(r.level);
  }
  return text;
}

bool Readable(const std::string& name) {
  platform::RecordFile file;
  file.Assign(name);
  const bool there = file.Reset(1, platform::FileAccess::kReadOnly);
  file.Close();
  return there;
}

}  // namespace

SiteCheck CheckSite(const std::string& settingsPath) {
  SiteCheck check;
  const SettingsRead read = ReadSiteSettings(settingsPath);
  if (!read.settings) {
    check.lines.push_back(read.error);
    return check;
  }
  const SiteSettings& s = *read.settings;
  check.lines.push_back(settingsPath + ": site " + std::to_string(s.siteNumber) + " of network " +
                        s.tag);
  check.lines.push_back("Levels: " + LevelsText(s) + "; expired users -> " +
                        std::to_string(s.expiredLevel));
  check.lines.push_back("Deleted users' numbers: " +
                        (read.main.delDays
                             ? "taken again after " + std::to_string(*read.main.delDays) + " days"
                             : std::string("never taken again (main.ini gives no deldays)")));
  const std::string tvo = Beside(s.database, settingsPath, "USERS.TVO");
  // An absent USERS.TVO is only reported; it does not make the site unsound.
  check.lines.push_back(tvo + (Readable(tvo) ? ": there" : ": not there yet"));
  StoreOptions options;
  options.readOnly = true;
  SynchronetStore store;
  if (std::string error = store.Open(s, read.main, options); !error.empty()) {
    check.lines.push_back(error);
    return check;
  }
  // Check throws StoreRefused when name.dat stays locked. The user count is added after Check
  // returns, so a refusal leaves only its own line here.
  try {
    const std::vector<std::string> problems = store.Check();
    check.lines.push_back(read.main.dataDirectory + "user/: " + std::to_string(store.Users()) +
                          " users");
    check.lines.insert(check.lines.end(), problems.begin(), problems.end());
    check.sound = problems.empty();
  } catch (const StoreRefused& refused) {
    check.lines.push_back(refused.what());
  }
  if (check.sound) check.lines.push_back("A run would start.");
  return check;
}

}  // namespace converter::synchronet
