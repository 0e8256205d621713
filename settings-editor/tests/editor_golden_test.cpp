// The settings editor's screens, cell by cell.

#include <gtest/gtest.h>

#include "editor_fixture.h"
#include "test-support/golden_screen.h"

namespace settings::testing {
namespace {

using EditorGoldenTest = EditorTest;

// No key is queued, so this is the form as it first waits for input.
TEST_F(EditorGoldenTest, MainScreen) {
  WriteSettingsFile(SiteRecord());
  RunUntilItWaits();
  EXPECT_GOLDEN_SCREEN("settings-editor/tests/golden/main.screen");
}

// Neither T in the first row nor 6 in the second is set in SiteRecord, so both letters are
// switched on.
TEST_F(EditorGoldenTest, FlagsWindowOnItsSecondRow) {
  WriteSettingsFile(SiteRecord());
  console.Extended(platform::key::kF1);
  console.Type("t");
  console.Extended(platform::key::kDown);
  console.Type("6");
  RunUntilItWaits();
  EXPECT_GOLDEN_SCREEN("settings-editor/tests/golden/flags.screen");
}

// Entry 2 is set in SiteRecord (0x0C in the first byte) and gets switched off. The further Down
// shows it when it is no longer the current entry.
TEST_F(EditorGoldenTest, AttributesWindowAfterAToggle) {
  WriteSettingsFile(SiteRecord());
  console.Extended(platform::key::kF2);
  Down(2), Enter();
  Down(1);
  RunUntilItWaits();
  EXPECT_GOLDEN_SCREEN("settings-editor/tests/golden/attributes.screen");
}

// The stored format is 2, so the list opens on its third entry.
TEST_F(EditorGoldenTest, DateFormatList) {
  WriteSettingsFile(SiteRecord());
  Down(5), Enter();
  RunUntilItWaits();
  EXPECT_GOLDEN_SCREEN("settings-editor/tests/golden/date_formats.screen");
}

// The list opens on the stored level 1, and Down moves the highlight to 2.
TEST_F(EditorGoldenTest, LogLevelList) {
  WriteSettingsFile(SiteRecord());
  Down(6), Enter();
  console.Extended(platform::key::kDown);
  RunUntilItWaits();
  EXPECT_GOLDEN_SCREEN("settings-editor/tests/golden/log_levels.screen");
}

// Entry 0 is toggled to make a change; the question is captured unanswered.
TEST_F(EditorGoldenTest, SaveChangesQuestion) {
  WriteSettingsFile(SiteRecord());
  console.Extended(platform::key::kF2);
  Enter(), Esc();
  Esc();
  RunUntilItWaits();
  EXPECT_GOLDEN_SCREEN("settings-editor/tests/golden/save_changes.screen");
}

}  // namespace
}  // namespace settings::testing
