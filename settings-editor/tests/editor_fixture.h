#pragma once
// Helpers of the settings editor's tests: PBTAVO.CFG records built byte by
// byte (not through the record's own accessors, so a wrong offset in either
// shows), and the editor run on a scripted console in a fresh directory.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "platform/console.h"
#include "test-support/temp_directory.h"

namespace settings::testing {

using Record = std::array<std::uint8_t, 135>;

// Little-endian `value` over `width` bytes at `offset`.
void PutNumber(Record& r, std::size_t offset, std::int64_t value, int width);
// A length-prefixed text at `offset`.
void PutText(Record& r, std::size_t offset, const std::string& text);

// A record as a site might have it: every field set to a value of its own,
// site number 12, the site number editable unless said otherwise.
Record SiteRecord(bool siteNumberEditable = true);

void WriteSettingsFile(const Record& r);
// The whole PBTAVO.CFG of the current directory.
std::string SettingsFileBytes();
std::string Bytes(const Record& r);

// The editor in a fresh current directory on a scripted console. The
// environment names no other site key table.
class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the editor to its end; gives the line it leaves behind.
  std::string Run();
  // Runs it until it waits for a key that was not queued, to look at the
  // screen it shows then.
  void RunUntilItWaits();

  // Keys: n times Down; a field emptied and `text` typed into it.
  void Down(int n);
  void Retype(const std::string& text);
  void Esc() { console.Key(platform::key::kEsc); }
  void Enter() { console.Key(platform::key::kEnter); }
  void Yes() { Enter(); }

  testsupport::WorkingDirectory dir;
  platform::ScriptedConsole console;
};

}  // namespace settings::testing
