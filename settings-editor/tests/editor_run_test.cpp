// The run around the main screen: the screen and the cursor given back, and
// the line left behind when the converter would refuse for want of a key.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "editor_fixture.h"
#include "kit/screen.h"

namespace settings::testing {
namespace {

namespace fs = std::filesystem;

using EditorRunTest = EditorTest;

// The mode replaces whatever the umask left. Its default gives access to the owner alone, because
// a table open to group or others is refused.
void WriteKeys(const std::string& path, const std::string& text,
               fs::perms mode = fs::perms::owner_read | fs::perms::owner_write) {
  testsupport::WriteFileBytes(path, text);
  fs::permissions(path, mode, fs::perm_options::replace);
}

// Puts recognisable text, a colour and a cursor position on the screen, runs a session that draws
// over them, and expects the same cells and position afterwards.
TEST_F(EditorRunTest, TheScreenAndTheCursorAreGivenBack) {
  WriteSettingsFile(SiteRecord());
  platform::SetTextAttr(0x1E);
  platform::GotoXY(5, 7);
  platform::Write("the shell's own text");
  platform::GotoXY(12, 3);
  kit::ScreenBuffer before;
  kit::SaveScreen(before);
  // Through the flags window and the question, which draw over it all.
  console.Extended(platform::key::kF1);
  // Toggling a flag makes a change, without which the question would not appear.
  console.Type("q");
  Esc();
  Esc();
  console.Extended(platform::key::kDown), Enter();
  Run();
  kit::ScreenBuffer after;
  kit::SaveScreen(after);
  EXPECT_EQ(after, before);
  EXPECT_EQ(platform::WhereX(), 12);
  EXPECT_EQ(platform::WhereY(), 3);
  // The shape is the one the editor sets at its end, not one remembered from before the run.
  EXPECT_EQ(console.CursorStart(), 8);
  EXPECT_EQ(console.CursorEnd(), 9);
  EXPECT_EQ(SettingsFileBytes(), Bytes(SiteRecord()));
}

// `save` matters only when a site number is typed, since otherwise nothing changes and no question
// comes.
struct KeyCase {
  const char* what;
  const char* keyFile;  // nullptr: none
  fs::perms mode;
  const char* typedSite;  // nullptr: nothing typed
  bool save;
  std::string line;
};

// Covers a missing, a matching, a foreign and an unreadable table, and which site number is looked
// up: 13 once it is saved, still 12 when the save is refused.
TEST_F(EditorRunTest, AMissingSiteKeyIsSaidInOneLineAtTheEnd) {
  const fs::perms own = fs::perms::owner_read | fs::perms::owner_write;
  const std::string refuses = "; PBTAVO will refuse to run until it does";
  const KeyCase cases[] = {
      {"no key table", nullptr, own, nullptr, false,
       "SITEKEYS.CFG holds no key for site 12" + refuses},
      {"the site's key", "SITE12=1234\n", own, nullptr, false, ""},
      {"another site's key", "SITE13=1234\n", own, nullptr, false,
       "SITEKEYS.CFG holds no key for site 12" + refuses},
      {"the saved site number counts", "SITE12=1234\n", own, "13", true,
       "SITEKEYS.CFG holds no key for site 13" + refuses},
      {"the site number not saved", "SITE12=1234\n", own, "13", false, ""},
      {"a table others may read", "SITE12=1234\n", own | fs::perms::others_read, nullptr, false,
       "PBTAVO will refuse to run until this is mended: SITEKEYS.CFG: readable or writable by "
       "group or others; run chmod 600 SITEKEYS.CFG"},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one directory, so a table from the case before must not remain for one that
    // expects none.
    fs::remove("SITEKEYS.CFG");
    if (c.keyFile) WriteKeys("SITEKEYS.CFG", c.keyFile, c.mode);
    WriteSettingsFile(SiteRecord());
    if (c.typedSite) {
      // Three presses reach the site number, which SiteRecord leaves editable.
      Down(3);
      Retype(c.typedSite);
    }
    Esc();
    if (c.typedSite && c.save) Yes();
    // Down moves from "Yes" to "No" before Enter.
    if (c.typedSite && !c.save) console.Extended(platform::key::kDown), Enter();
    EXPECT_EQ(Run(), c.line);
  }
}

TEST_F(EditorRunTest, TheKeyTableNamedByTheEnvironmentIsTheOneLookedAt) {
  testsupport::TempDirectory elsewhere;
  WriteKeys(elsewhere / "KEYS.CFG", "SITE12=99\n");
  // The current directory holds no SITEKEYS.CFG, so an empty closing line can only come from the
  // table named here.
  setenv("TAVO_SITEKEYS", (elsewhere / "KEYS.CFG").c_str(), 1);
  WriteSettingsFile(SiteRecord());
  Esc();
  EXPECT_EQ(Run(), "");
  unsetenv("TAVO_SITEKEYS");
}

}  // namespace
}  // namespace settings::testing
