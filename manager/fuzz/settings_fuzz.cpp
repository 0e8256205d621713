// libFuzzer target: arbitrary bytes as TAVOMGR.CFG, through the start-up
// scan and the level lookups, and as REPORT.TXT through the filling of the
// report.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/keys.h"
#include "manager/manager_settings.h"
#include "manager/manager_state.h"
#include "manager/passwords_report.h"
#include "platform/text_file.h"

namespace {

// Aborts by itself rather than through assert, so the checks also hold in builds with NDEBUG.
void Check(bool condition) {
  if (!condition) std::abort();
}

// Moves the process into a fresh directory, so that the settings file written for each input lands
// there. mkdtemp fills in the X's in place, hence the writable array.
bool Prepare() {
  kit::KitInit();
  char pattern[] = "/tmp/tavomgr-fuzz-XXXXXX";
  Check(mkdtemp(pattern) != nullptr);
  Check(chdir(pattern) == 0);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A static local is initialised once, so later inputs reuse the same directory.
  static const bool prepared = Prepare();
  (void)prepared;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  {
    platform::TextFile file;
    file.Assign(manager::kSettingsFileName);
    file.Rewrite();
    file.Write(bytes);
    // Closed before the same file is opened for reading below.
    file.Close();
  }
  manager::SettingsFile.Assign(manager::kSettingsFileName);
  // ReadManagerSettings takes no file argument; the shared SettingsFile is opened for it first.
  Check(manager::SettingsFile.Reset());
  manager::ReadManagerSettings();
  manager::SettingsFile.Close();
  Check(kit::SiteCount <= 80);

  for (std::int16_t level : {0, 1, 5, 12, -1}) {
    const manager::LevelValues values = manager::LookupLevel(level);
    Check(values.days >= 0);
  }
  std::vector<std::string> lines;
  platform::TextFile file;
  file.Assign(manager::kSettingsFileName);
  Check(file.Reset());
  std::string line;
  while (file.ReadLine(line)) {
    Check(line.size() <= 255);
    lines.push_back(line);
    if (manager::IsLevelLine(line)) Check(manager::DescribeLevelLine(line).values.days >= 0);
  }
  // The marker text tells a position that was left alone from one that was filled in; a filled one
  // may hold digits only, and an empty text passes too.
  for (int k = 0; k <= 40; ++k) {
    std::string text = "unchanged";
    manager::LevelNumberAt(k, text);
    Check(text == "unchanged" || text.find_first_not_of("0123456789") == std::string::npos);
  }

  const std::string name = bytes.substr(0, 35);
  const std::string fileName = manager::ReportFileName(name);
  // The name is up to 35 arbitrary bytes, yet the file name may neither hold a slash nor start
  // with a dot.
  Check(fileName.find('/') == std::string::npos && fileName.front() != '.');
  // Each template line gives at least one report line, a block one per row.
  const std::vector<std::string> report =
      manager::FillReport(lines, name, "01-15-2000", 1234567, 1, size % 2 == 0);
  Check(report.size() <= lines.size() + 16);
  return 0;
}
