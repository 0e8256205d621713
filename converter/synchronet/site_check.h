#pragma once
// sbbstavo --check: what a run at this Synchronet site would meet - its
// settings, the user base and the base's own checks - said in plain lines,
// with nothing written and no lock held longer than one look.

#include <string>
#include <vector>

namespace converter::synchronet {

struct SiteCheck {
  std::vector<std::string> lines;
  bool sound = false;  // a run would start
};

// `settingsPath`: SBBSTAVO.INI, normally in the program's directory.
SiteCheck CheckSite(const std::string& settingsPath);

}  // namespace converter::synchronet
