/*
 * Builds settings records by offset, puts them on disk and reads them back, and drives the editor
 * with queued keys. A test writes a file, queues its keys and then calls Run, which expects the
 * session to end, or RunUntilItWaits, which expects it to run out of keys. Each of these calls
 * starts the editor anew on the file as it then is.
 */
#include "editor_fixture.h"

#include <cstdlib>

#include "settings-editor/settings_editor_run.h"

namespace settings::testing {

void PutNumber(Record& r, std::size_t offset, std::int64_t value, int width) {
  // The unsigned form of a negative number has its two's complement bits, so -3 over four bytes
  // becomes FD FF FF FF.
  const auto bits = static_cast<std::uint64_t>(value);
  for (int i = 0; i < width; ++i) r[offset + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

// Bytes behind the text keep what they held, so a shorter text leaves the end of a longer one in
// place.
void PutText(Record& r, std::size_t offset, const std::string& text) {
  r[offset] = static_cast<std::uint8_t>(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) r[offset + 1 + i] = std::uint8_t(text[i]);
}

Record SiteRecord(bool siteNumberEditable) {
  Record r{};
  PutNumber(r, 0, -3, 4);           // Pending
  PutNumber(r, 4, 0, 4);            // reserved
  PutText(r, 8, "C:\\LOGS");        // LogPath
  PutText(r, 48, "D:\\TAVO");       // DatabasePath
  PutNumber(r, 88, 1, 2);           // LogLevel
  // Four different bytes, 01 02 03 04 from offset 90, so that a swapped order would show.
  PutNumber(r, 90, 0x04030201, 4);  // Flags
  PutNumber(r, 94, 0x00000100, 4);  // ExFlagsOn
  PutNumber(r, 98, 0x00010000, 4);  // ExFlagsOff
  PutNumber(r, 102, 24, 2);         // ScreenLength
  PutNumber(r, 104, 5, 2);          // BasicSecurity
  PutNumber(r, 106, 7, 2);          // Group
  r[108] = 0x0C;                    // Attributes1
  r[109] = 0x21;                    // Attributes2
  r[110] = 0x40;                    // Attributes3
  r[111] = 2;                       // DateFormat
  r[112] = 3;                       // Language
  r[113] = 'Z';                     // Protocol
  PutNumber(r, 114, 12, 2);         // SiteNumber
  PutText(r, 125, "SCRMBLD");       // NetworkTag, never looked at
  r[134] = siteNumberEditable ? 1 : 0;
  return r;
}

std::string Bytes(const Record& r) {
  return std::string(r.begin(), r.end());
}

void WriteSettingsFile(const Record& r) {
  testsupport::WriteFileBytes("PBTAVO.CFG", Bytes(r));
}

std::string SettingsFileBytes() {
  return testsupport::ReadFileBytes("PBTAVO.CFG");
}

void EditorTest::SetUp() {
  // A value inherited from the environment would send the key lookup away from the test's own
  // directory.
  unsetenv("TAVO_SITEKEYS");
}

void EditorTest::TearDown() {
  platform::Window(1, 1, 80, 25);
}

std::string EditorTest::Run() {
  std::string line;
  settings::RunSettingsEditor(line);
  EXPECT_EQ(console.KeysLeft(), 0u) << "keys left over: the editor ended early";
  return line;
}

void EditorTest::RunUntilItWaits() {
  std::string line;
  // The exception leaves the editor at its next read, so a change not yet confirmed by queued keys
  // never reaches the file.
  EXPECT_THROW(settings::RunSettingsEditor(line), platform::ScriptedKeysExhausted);
}

void EditorTest::Down(int n) {
  for (int i = 0; i < n; ++i) console.Extended(platform::key::kDown);
}

void EditorTest::Retype(const std::string& text) {
  console.Extended(platform::key::kEnd);
  // Seventy is more than the longest path of 39 characters, and starting at the end lets Backspace
  // take them all.
  for (int i = 0; i < 70; ++i) console.Key(platform::key::kBackspace);
  console.Type(text);
}

}  // namespace settings::testing
