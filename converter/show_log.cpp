/*
 * Prints the newest entries of the run log to standard output as UTF-8. ShowLog finds the log
 * through the settings that LogPath reads, splits it at its empty lines while holding only a few
 * entries at a time, and writes the result as one text.
 */
#include "converter/show_log.h"

#include <cstdio>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "converter/run_log.h"
#include "formats/converter_settings.h"
#include "platform/console_cp437.h"
#include "platform/paths.h"
#include "platform/record_file.h"
#include "platform/text_file.h"

namespace converter {
namespace {

// The log path of PBTAVO.CFG beside the program, or the current directory's
// log when there are no settings to say otherwise.
std::string LogPath() {
  platform::RecordFile file;
  file.Assign(platform::ProgramDirectory() + formats::kSettingsFileName);
  if (!file.Reset(formats::kConverterSettingsSize, platform::FileAccess::kReadOnly)) return {};
  formats::ConverterSettings settings;
  if (file.FileSize() < 1) return {};
  file.Read(settings.bytes);
  file.Close();
  return settings.LogPath();
}

}  // namespace

int ShowLog(int wanted) {
  const std::string name = RunLogName(LogPath());
  platform::TextFile log;
  log.Assign(name);
  if (!log.Reset()) {
    (void)std::fprintf(stderr, "pbtavo: no log to show: %s\n", platform::HostPath(name).c_str());
    return 1;
  }
  // Each entry ends with an empty line; only the last ones are kept.
  std::deque<std::vector<std::string>> entries(1);
  std::string line;
  while (log.ReadLine(line)) {
    if (line.empty()) {
      // A new entry opens only after one that has lines, so doubled empty lines do not count as
      // entries.
      if (!entries.back().empty()) entries.emplace_back();
      continue;
    }
    entries.back().push_back(platform::cp437::ToUtf8(line));
    // One more than wanted is kept, since the newest may be the empty entry opened by the last
    // separator. With wanted 2 and entries A to D, the first line of D drops A; after the loop the
    // empty entry goes, then B.
    if (entries.size() > static_cast<std::size_t>(wanted) + 1) entries.pop_front();
  }
  log.Close();
  if (entries.back().empty()) entries.pop_back();
  while (entries.size() > static_cast<std::size_t>(wanted)) entries.pop_front();
  std::string text;
  for (const std::vector<std::string>& entry : entries) {
    for (const std::string& each : entry) text += each + "\n";
    text += "\n";
  }
  // Output is buffered, so a failed write may show only at the flush.
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    (void)std::fprintf(stderr, "pbtavo: standard output cannot be written\n");
    return 101;
  }
  return 0;
}

}  // namespace converter
