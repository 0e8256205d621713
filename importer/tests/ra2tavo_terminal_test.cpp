// ra2tavo in a terminal: its final screen stays after the end in its colours
// (the yellow closing lines included), with the shell's next line below it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import_fixture.h"
#include "test-support/temp_directory.h"
#include "test-support/tmux_pane.h"

namespace importer::testing {
namespace {

using testsupport::DosAttribute;
using testsupport::PaneCell;
using testsupport::ShellQuoted;

TEST(Ra2tavoInTerminal, FinalScreenStaysInItsColours) {
  if (!testsupport::HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  testsupport::TempDirectory dir;
  std::vector<std::uint8_t> bbs;
  for (const char* name : {"Ann Undated", "Bob Undated", "Cid Dated"}) {
    const formats::BbsUser user = MakeBbsUser(name, name[4] == 'D' ? "12-31-30" : "");
    bbs.insert(bbs.end(), user.bytes.begin(), user.bytes.end());
  }
  WriteBytes(dir / "USERS.BBS", bbs);

  testsupport::TmuxPane pane;
  pane.Start("printf 'before\\n'\ncd " + ShellQuoted(dir.Path()) +
                 "\nenv TERM=tmux-256color LANG=C.UTF-8 " +
                 ShellQuoted(std::string(TAVO_BIN_DIR) + "/ra2tavo") +
                 "\necho \"exit=$?\"\nexec sleep 600\n",
             80, 30);
  ASSERT_TRUE(pane.WaitForText("exit=")) << pane.Text();

  EXPECT_EQ(pane.Format("#{alternate_on}"), "0");
  const std::vector<std::vector<PaneCell>> cells = pane.Cells();
  ASSERT_GE(cells.size(), 22u) << pane.Text();
  const auto row = [&](int y) {
    std::string text;
    for (const PaneCell& cell : cells[y]) text += cell.glyph;
    return text;
  };
  const auto at = [&](int x, int y) {
    return x <= int(cells[y].size()) ? DosAttribute(cells[y][x - 1]) : -1;
  };
  // Row y of the screen is pane row y + 1, under the shell's line.
  EXPECT_EQ(row(0), "before");
  EXPECT_EQ(at(5, 1), 0x19) << pane.Text();
  EXPECT_EQ(at(15, 14), 0x07);
  EXPECT_EQ(row(17), "Done!");
  EXPECT_EQ(row(18), "3 users were converted.");
  EXPECT_EQ(row(19).rfind("2 users have no subscription date", 0), 0u) << pane.Text();
  EXPECT_EQ(at(1, 19), 0x0E);
  EXPECT_EQ(at(1, 20), 0x0E);
  EXPECT_EQ(row(21), "exit=0");
  EXPECT_EQ(at(1, 21), 0x07);
}

}  // namespace
}  // namespace importer::testing
