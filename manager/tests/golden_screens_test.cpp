// Every screen of the manager, cell by cell against its golden file: the
// places of the texts and each cell's colour, not just the words.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kit/screen.h"
#include "manager/compile_database.h"
#include "manager/desktop.h"
#include "manager/manager_run.h"
#include "manager/manager_state.h"
#include "manager/message_boxes.h"
#include "manager_fixture.h"
#include "platform/console.h"
#include "platform/system.h"
#include "test-support/golden_screen.h"

namespace manager {
namespace {

using platform::key::kDown;
using platform::key::kEnter;
using platform::key::kEsc;
using testing::MakeDatabase;
using testing::StoredUser;

class FixedClock : public platform::Clock {
 public:
  platform::DateTime Now() override { return {1996, 7, 4, 10, 0, 0, 0}; }
};

class GoldenScreensTest : public testing::ManagerTest {
 protected:
  void SetUp() override {
    testing::ManagerTest::SetUp();
    platform::SetClock(&clock_);
    testing::WriteText(kSettingsFileName, "");
  }
  void TearDown() override {
    platform::SetClock(nullptr);
    testing::ManagerTest::TearDown();
  }
  // The manager's own run with the keys queued, until it ends or waits for
  // one more key.
  static void RunWith(platform::ScriptedConsole& console, const std::vector<int>& keys) {
    for (int k : keys) console.Key(k);
    ::testing::internal::CaptureStdout();
    try {
      RunManager({});
    } catch (const platform::ScriptedKeysExhausted&) {
    }
    ::testing::internal::GetCapturedStdout();
  }

  FixedClock clock_;
};

struct ScreenCase {
  const char* golden;
  std::function<void(platform::ScriptedConsole&)> show;
};

TEST_F(GoldenScreensTest, EveryScreenMatchesItsGoldenFile) {
  const std::vector<ScreenCase> cases = {
      {"manager/tests/golden/desktop_main_menu.screen",
       [](platform::ScriptedConsole& console) { RunWith(console, {}); }},
      // Down twice to "Compile users database": the box waits for its key.
      {"manager/tests/golden/compile_box.screen",
       [](platform::ScriptedConsole& console) {
         MakeDatabase({StoredUser("Ann")});
         UserFile.Close();
         RunWith(console, {0, kDown, 0, kDown, kEnter});
       }},
      // The same with a signing key that others may read: refused in the
      // red box, with the fix below.
      {"manager/tests/golden/compile_refused.screen",
       [](platform::ScriptedConsole& console) {
         MakeDatabase({StoredUser("Ann")});
         UserFile.Close();
         testing::WriteText("TAVOSIGN.KEY", "");
         std::filesystem::permissions("TAVOSIGN.KEY", std::filesystem::perms(0644));
         RunWith(console, {0, kDown, 0, kDown, kEnter});
       }},
      // An empty database: refused in the red box, the old files left.
      {"manager/tests/golden/compile_no_users.screen",
       [](platform::ScriptedConsole& console) {
         MakeDatabase({});
         UserFile.Close();
         RunWith(console, {0, kDown, 0, kDown, kEnter});
       }},
      {"manager/tests/golden/record_updated.screen",
       [](platform::ScriptedConsole&) {
         Desktop();
         EXPECT_THROW(ShowRecordUpdated(), platform::ScriptedKeysExhausted);
       }},
      {"manager/tests/golden/duplicate_name.screen",
       [](platform::ScriptedConsole&) {
         Desktop();
         EXPECT_THROW(ShowDuplicateName(kit::CurrentWindowBox()), platform::ScriptedKeysExhausted);
       }},
      // A replacement refused because another program changed USERS.TDB.
      {"manager/tests/golden/database_changed.screen",
       [](platform::ScriptedConsole&) {
         Desktop();
         EXPECT_THROW(ShowDatabaseChanged(), platform::ScriptedKeysExhausted);
       }},
      {"manager/tests/golden/exit.screen",
       [](platform::ScriptedConsole& console) { RunWith(console, {kEsc}); }},
  };
  for (const ScreenCase& c : cases) {
    SCOPED_TRACE(c.golden);
    platform::ScriptedConsole console;
    c.show(console);
    EXPECT_GOLDEN_SCREEN(c.golden);
    UserFile.Close();
  }
}

}  // namespace
}  // namespace manager
