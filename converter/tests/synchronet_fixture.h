#pragma once
// A Synchronet site laid out by hand for the tests: ctrl/main.ini,
// data/user/user.tab, data/user/name.dat and ctrl/node.dab, written byte by
// byte from small descriptions (not by the code under test).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "converter/synchronet/site_settings.h"
#include "converter/synchronet/user_tab.h"
#include "test-support/temp_directory.h"

namespace converter::testing {

using synchronet::UserField;
using UserFields = std::map<UserField, std::string>;

// One user.tab record: the 68 fields each behind its TAB, TAB padding, LF.
std::string TabRecord(const UserFields& fields);
// One name.dat slot: the name, ETX padding to 25 bytes, CR LF.
std::string NameSlotBytes(const std::string& name);
// One node.dab record.
std::string NodeRecord(std::uint8_t status, std::uint16_t user, std::uint16_t misc);

struct FixtureUser {
  UserFields fields;
  // The name.dat slot; the ALIAS when not given, "" for a blank slot.
  std::string slot = "\x01";
};

class SynchronetSite {
 public:
  explicit SynchronetSite(const std::vector<FixtureUser>& users,
                          const std::string& mainIni = "[dir]\ndata = ../data/\n");
  std::string Ctrl() const { return dir_ / "ctrl"; }
  std::string UserTab() const { return dir_ / "data/user/user.tab"; }
  std::string NameDat() const { return dir_ / "data/user/name.dat"; }
  std::string NodeDab() const { return dir_ / "ctrl/node.dab"; }
  std::string Path(const std::string& name) const { return dir_ / name; }
  // The settings of a site with `extra` lines added to [site].
  synchronet::SettingsRead Settings(const std::string& extra = "") const;

 private:
  testsupport::TempDirectory dir_;
};

}  // namespace converter::testing
