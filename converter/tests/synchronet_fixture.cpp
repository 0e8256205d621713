/*
 * Turns short descriptions of users and nodes into the bytes of the BBS's files. The constructor
 * writes one record and one slot for each user, in the same order, so record n and slot n belong
 * together; node.dab is left to the test that needs it.
 */
#include "converter/tests/synchronet_fixture.h"

#include <filesystem>

namespace converter::testing {

std::string TabRecord(const UserFields& fields) {
  std::string record;
  for (std::size_t i = 0; i < synchronet::kUserFieldCount; ++i) {
    auto field = fields.find(UserField(i));
    if (field != fields.end()) record += field->second;
    record += '\t';
  }
  // Cuts as well as pads: values of more than 931 bytes in all (999 less 68 TABs) lose their end.
  record.resize(999, '\t');
  record += '\n';
  return record;
}

std::string NameSlotBytes(const std::string& name) {
  std::string slot = name;
  slot.resize(25, '\x03');
  return slot + "\r\n";
}

std::string NodeRecord(std::uint8_t status, std::uint16_t user, std::uint16_t misc) {
  std::string node(15, '\0');
  node[0] = char(status);
  // Numbers go low byte first: a misc of 0x40 puts 40 in byte 7 and 00 in byte 8.
  node[3] = char(user & 0xff);
  node[4] = char(user >> 8);
  node[7] = char(misc & 0xff);
  node[8] = char(misc >> 8);
  return node;
}

SynchronetSite::SynchronetSite(const std::vector<FixtureUser>& users, const std::string& mainIni) {
  std::filesystem::create_directories(dir_ / "ctrl");
  std::filesystem::create_directories(dir_ / "data/user");
  testsupport::WriteFileBytes(dir_ / "ctrl/main.ini", mainIni);
  std::string tab, names;
  for (const FixtureUser& user : users) {
    tab += TabRecord(user.fields);
    std::string slot = user.slot;
    if (slot == "\x01") {
      auto alias = user.fields.find(UserField::kAlias);
      slot = alias == user.fields.end() ? "" : alias->second;
    }
    names += NameSlotBytes(slot);
  }
  testsupport::WriteFileBytes(UserTab(), tab);
  testsupport::WriteFileBytes(NameDat(), names);
}

synchronet::SettingsRead SynchronetSite::Settings(const std::string& extra) const {
  // The extra lines must end in a line feed and stand before [levels], or they would belong to
  // that section.
  const std::string ini = "[site]\nnumber = 3\ntag = TVO\nctrl = " + Ctrl() +
                          "\nexpired_level = 5\n" + extra +
                          "[levels]\n0-9 = 10\n10-99 = 20\n100-65535 = 90\n";
  testsupport::WriteFileBytes(dir_ / "SBBSTAVO.INI", ini);
  return synchronet::ReadSiteSettings(dir_ / "SBBSTAVO.INI");
}

}  // namespace converter::testing
