// The desktop and the main menu, cell by cell where the picture has fixed
// texts and colours.

#include <gtest/gtest.h>

#include <string>

#include "kit/keys.h"
#include "kit/text_dates.h"
#include "manager/desktop.h"
#include "manager/main_menu.h"
#include "manager/manager_state.h"
#include "manager_fixture.h"
#include "platform/console.h"

namespace manager {
namespace {

// Draws the desktop and the main menu on a scripted console, then compares chosen runs of cells
// with fixed texts and colours. SetUp fills the globals Build and StartDate first, so that the
// version, the compile date and the date on row 25 have known values. Each test creates its
// console before it draws, and the menu test goes on to run the menu with queued keys to see the
// selection bar move.
class DesktopLayoutTest : public testing::ManagerTest {
 protected:
  void SetUp() override {
    testing::ManagerTest::SetUp();
    Build = kit::UnpackBuildInfo(kit::BuildInfo());
    StartDate = kit::TextToDate("07-04-1996");
  }
};

// A run of cells on one row, all in one colour. Columns and rows count from 1, and each byte of
// the text is one cell, box-drawing bytes included.
struct Span {
  const char* what;
  int x, y;
  std::string text;
  std::uint8_t attr;
};

// Row() gives a string indexed from 0, hence x - 1, while Attr() takes the column counted from 1.
void ExpectSpans(const platform::ScriptedConsole& console, const std::vector<Span>& spans) {
  for (const Span& s : spans) {
    EXPECT_EQ(console.Row(s.y).substr(s.x - 1, s.text.size()), s.text) << s.what;
    for (std::size_t i = 0; i < s.text.size(); ++i) {
      EXPECT_EQ(console.Attr(s.x + static_cast<int>(i), s.y), s.attr) << s.what << " cell " << i;
    }
  }
}

TEST_F(DesktopLayoutTest, TitleBottomBarsAndShading) {
  platform::ScriptedConsole console;
  Desktop();
  const std::string title = TitleText();
  const std::string lastCompiled = " Last Compiled: " + kit::UnscrambleText(Build.buildDate) + " ";
  // The blocks fill the columns in front of the centred title: one of 60 characters starts at
  // column 10, after 9 blocks. The subtraction is unsigned, so this holds only for titles of up to
  // 78 characters.
  const std::string blocks1(static_cast<std::size_t>((80 - title.size()) / 2 - 1), '\xDB');
  // The spans of row 25 join without a gap: 1 + 6 + 10 + 3 + 60 cells make the full 80.
  ExpectSpans(console, {
                           {"row 1 bar", 1, 1, blocks1, 0x07},
                           {"title", static_cast<int>(80 - title.size()) / 2, 1, title, 0x70},
                           {"shade", 1, 2, std::string(80, '\xB2'), 0x38},
                           {"shade row 24", 1, 24, std::string(24, '\xB2'), 0x38},
                           {"last compiled", 25, 24, lastCompiled, 0x20},
                           {"row 25 start", 1, 25, "\xDB", 0x37},
                           {"date label", 2, 25, "DATE: ", 0x70},
                           {"date", 8, 25, "04-07-1996", 0x7E},
                           {"separator", 18, 25, " \xB3 ", 0x70},
                           {"row 25 end", 21, 25, std::string(60, '\xDB'), 0x37},
                       });
  EXPECT_EQ(title, "TAVO - BBS Single/Network Users Management Program - " + Build.version +
                       " [for RA, PB]");
  EXPECT_EQ(platform::WhereY(), 25) << "the last cell is filled without scrolling";
}

TEST_F(DesktopLayoutTest, MainMenuBoxTitleAndItems) {
  platform::ScriptedConsole console;
  Desktop();
  kit::Menu menu;
  DrawMainMenu(menu);
  // The title's pieces adjoin as well: the joint takes columns 32 and 33, the 13 characters from
  // 34 end at 46, and the closing joint stands at 47.
  ExpectSpans(console, {
                           {"frame top left", 15, 7, "\xDA", 0x3B},
                           {"title joint", 32, 7, "\xB4 ", 0x3B},
                           {"title", 34, 7, "Menu Options ", 0x39},
                           {"title end", 47, 7, "\xC3", 0x3B},
                           {"item 1", 17, 9, "Adding a new user into the database", 0x3F},
                           {"item 2", 17, 11, "Users information", 0x3F},
                           {"item 3", 17, 13, "Compile users database", 0x3F},
                           {"item 4", 17, 15, "EXIT", 0x3F},
                           {"margin", 14, 6, " ", 0x3B},
                       });
  EXPECT_EQ(console.Attr(67, 10), 0x07) << "shadow with margin";
  // The keys are queued before MenuRun, which reads them: one Down goes from the first item to the
  // second, and Enter chooses it.
  console.Extended(platform::key::kDown);
  console.Key(platform::key::kEnter);
  kit::MenuRun(menu);
  EXPECT_EQ(menu.chosen, kUsersInformationItem);
  // The bar runs from column 16, one before the item's text, to column 64; column 65 has the
  // frame's colour again, and the first item is back in its plain colour.
  EXPECT_EQ(console.Attr(16, 11), 0x1E);
  EXPECT_EQ(console.Attr(64, 11), 0x1E);
  EXPECT_EQ(console.Attr(65, 11), 0x3B);
  EXPECT_EQ(console.Attr(16, 9), 0x3F);
}

}  // namespace
}  // namespace manager
