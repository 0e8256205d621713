#include "verbs_fixture.h"

#include <sys/stat.h>

#include "test-support/temp_directory.h"

namespace manager::testing {

std::int32_t VerbTestSiteKey(int site) {
  return 7919 * site * site - 100003 * site + 12345;
}

void VerbsTest::SetUp() {
  ::unsetenv("TAVO_SITEKEYS");
  WriteAdministratorFiles();
}

testsupport::CommandOutcome VerbsTest::Tavomgr(const std::string& arguments,
                                               const std::string& directory) {
  return testsupport::RunCommand("cd " + testsupport::ShellQuoted(directory) + " && " +
                                 testsupport::ShellQuoted(std::string(TAVO_BIN_DIR) + "/tavomgr") +
                                 " " + arguments);
}

void VerbsTest::WriteAdministratorFiles(const std::string& directory) {
  testsupport::WriteFileBytes(directory + "/TAVOMGR.CFG",
                              "TNUM=12\r\nLEVEL1=10,30\r\nLEVEL2=50,365\r\n");
  std::string keys;
  for (int n = 1; n <= 12; ++n) {
    keys += "SITE" + std::to_string(n) + "=" + std::to_string(VerbTestSiteKey(n)) + "\n";
  }
  testsupport::WriteFileBytes(directory + "/SITEKEYS.CFG", keys);
  ::chmod((directory + "/SITEKEYS.CFG").c_str(), 0600);
  testsupport::WriteFileBytes(directory + "/REPORT.TXT",
                              "Dear {NAME},\r\nuntil {SUBDATE}\r\n{PASSWORDS}\r\n");
}

std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      row.push_back(field);
      field.clear();
    } else if (c == '\n') {
      if (!field.empty() && field.back() == '\r') field.pop_back();
      row.push_back(field);
      field.clear();
      rows.push_back(row);
      row.clear();
    } else {
      field += c;
    }
  }
  return rows;
}

}  // namespace manager::testing
