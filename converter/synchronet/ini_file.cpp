/*
 * Turns "key = value" text, from memory or from a file, into flat lists in file order. Both
 * readers split the input into numbered lines and pass each to AddLine, which carries the current
 * section from one line to the next. A bad or overlong line does not stop the parse; it is
 * recorded in the result for the caller to judge.
 */
#include "converter/synchronet/ini_file.h"

#include <algorithm>

#include "platform/text_file.h"

namespace converter::synchronet {
namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return out;
}

std::string_view Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

void AddLine(IniFile& ini, std::string& section, std::string_view raw, int number) {
  const std::string_view line = Trim(raw);
  if (line.empty() || line[0] == ';' || line[0] == '#') return;
  if (line.front() == '[') {
    // A lone "[" fails here too, so size() - 2 below cannot wrap. The current section stays as it
    // was.
    if (line.back() != ']') {
      ini.badLines.push_back(number);
      return;
    }
    section = Lower(Trim(line.substr(1, line.size() - 2)));
    ini.sections.push_back(section);
    return;
  }
  // The first "=" divides the line: "a = b=c" gives key "a" and value "b=c". An empty value is
  // accepted, an empty key is not.
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos || Trim(line.substr(0, equals)).empty()) {
    ini.badLines.push_back(number);
    return;
  }
  ini.entries.push_back({section, Lower(Trim(line.substr(0, equals))),
                         std::string(Trim(line.substr(equals + 1))), number});
}

}  // namespace

// The comparison is exact and the stored names are lower-case, so callers pass lower-case names.
// Of duplicate keys the earliest wins.
std::optional<std::string> IniFile::Find(std::string_view section, std::string_view key) const {
  for (const IniEntry& e : entries) {
    if (e.section == section && e.key == key) return e.value;
  }
  return std::nullopt;
}

bool IniFile::HasSection(std::string_view section) const {
  return std::find(sections.begin(), sections.end(), section) != sections.end();
}

IniFile ParseIni(std::string_view text) {
  IniFile ini;
  std::string section;
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // The excess is dropped, not carried over as a new line, so the numbering still matches the
    // file.
    if (line.size() > 255) {
      ini.cutLine = true;
      line = line.substr(0, 255);
    }
    AddLine(ini, section, line, ++number);
  }
  return ini;
}

std::optional<IniFile> ReadIni(const std::string& dosName) {
  platform::TextFile file;
  file.Assign(dosName);
  if (!file.Reset()) return std::nullopt;
  IniFile ini;
  std::string section, line;
  int number = 0;
  while (file.ReadLine(line)) {
    if (file.LastLineCut()) ini.cutLine = true;
    AddLine(ini, section, line, ++number);
  }
  file.Close();
  return ini;
}

}  // namespace converter::synchronet
