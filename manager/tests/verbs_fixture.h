#pragma once
// The built tavomgr run with a verb, as a script runs it: in the test's own
// directory, without a terminal, its standard output and error apart.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test-support/temp_directory.h"
#include "test-support/unusual_files.h"

namespace manager::testing {

class VerbsTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // `arguments` as they would be typed in a shell.
  testsupport::CommandOutcome Tavomgr(const std::string& arguments,
                                      const std::string& directory = ".");
  // TAVOMGR.CFG, SITEKEYS.CFG (sites 1..12) and REPORT.TXT in `directory`.
  static void WriteAdministratorFiles(const std::string& directory = ".");

  testsupport::WorkingDirectory directory_;
};

// The key the tests' SITEKEYS.CFG gives site n.
std::int32_t VerbTestSiteKey(int site);

// The fields of each row of RFC 4180 CSV text: a reader of the test's own.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text);

}  // namespace manager::testing
