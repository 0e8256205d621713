#pragma once
// The text settings files of a Synchronet site - its own ctrl/main.ini and
// the converter's SBBSTAVO.INI - as sections of "key = value" lines. Section
// and key names are compared without case; ";" and "#" start comment lines.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace converter::synchronet {

struct IniEntry {
  std::string section;  // lower-case, "" before the first section
  std::string key;      // lower-case
  std::string value;    // blanks around it taken off
  int line = 0;
};

struct IniFile {
  std::vector<IniEntry> entries;
  // Lines that are neither a section, a key nor a comment, by number.
  std::vector<int> badLines;
  std::vector<std::string> sections;  // lower-case, as they appear
  bool cutLine = false;               // a line longer than 255 bytes

  // The first value of `key` in `section`.
  std::optional<std::string> Find(std::string_view section, std::string_view key) const;
  bool HasSection(std::string_view section) const;
};

IniFile ParseIni(std::string_view text);
// nullopt when the file cannot be read.
std::optional<IniFile> ReadIni(const std::string& dosName);

}  // namespace converter::synchronet
