#include "kit/menus.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "kit/screen.h"
#include "platform/console.h"

namespace kit {
namespace {

using platform::ScriptedConsole;
namespace key = platform::key;

// The tests recognise the current row by kHigh alone, so the other colours on the screen must
// differ from it.
constexpr std::uint8_t kHigh = 0x1F, kNormal = 0x07;

struct MenuTest : ::testing::Test {
  ScriptedConsole console;
  Menu menu;
  // One item per row from row 2, numbered as given (kAutoNumber for automatic).
  void AddRows(std::initializer_list<int> numbers) {
    std::uint8_t row = 2;
    // The 20 is the last column of the item, not its width: the highlight covers columns 5 to 20.
    // The row is stored before it is stepped on, so the first item is on row 2.
    for (int n : numbers) MenuAddItem({5, row++, 20, kHigh, kNormal}, n, menu);
  }
  int HighlightedRow() const {
    int found = 0;
    for (int y = 1; y <= 25; ++y) {
      // Column 10 lies inside the items added by AddRows. The scan goes on after a hit so that a
      // second highlighted row is reported; 0 means there was none.
      if (console.Attr(10, y) == kHigh) {
        EXPECT_EQ(found, 0) << "more than one row highlighted";
        found = y;
      }
    }
    return found;
  }
};

TEST_F(MenuTest, AutomaticNumbersAscendInOrderOfAdding) {
  MenuInit(menu);
  AddRows({kAutoNumber, kAutoNumber, kAutoNumber});
  ASSERT_EQ(menu.items.size(), 3U);
  EXPECT_EQ(menu.current, 0U);
  for (std::size_t i = 0; i < menu.items.size(); ++i) {
    EXPECT_EQ(menu.items[i].number, i + 1);
    EXPECT_EQ(menu.items[i].row, i + 2);
  }
}

// Explicit numbers go after the run of ascending numbers that starts at the
// first item, as they went into the ring; automatic ones follow the last of
// that run.
TEST_F(MenuTest, ExplicitNumbersGoAfterTheAscendingRun) {
  const struct {
    std::vector<int> added;
    std::vector<int> numbers;  // in the order Down meets them
  } cases[] = {
      {{0, 1, 3, 5}, {0, 1, 3, 5}}, {{4, kAutoNumber, kAutoNumber}, {4, 5, 6}}, {{5, 3}, {5, 3}},
      {{5, 3, 7}, {5, 7, 3}},       {{5, 3, kAutoNumber}, {5, 6, 3}},
  };
  for (const auto& c : cases) {
    MenuInit(menu);
    std::uint8_t row = 2;
    for (int n : c.added) MenuAddItem({5, row++, 20, kHigh, kNormal}, n, menu);
    std::vector<int> numbers;
    for (const MenuItem& item : menu.items) numbers.push_back(item.number);
    EXPECT_EQ(numbers, c.numbers) << ::testing::PrintToString(c.added);
  }
}

TEST_F(MenuTest, UpAndDownGoAroundTheRing) {
  MenuInit(menu);
  AddRows({kAutoNumber, kAutoNumber, kAutoNumber});
  const struct {
    const char* name;
    std::vector<int> moves;
    int chosen;
  } cases[] = {
      {"enter at once", {}, 1},
      {"down", {key::kDown}, 2},
      {"up from the first wraps to the last", {key::kUp}, 3},
      {"down from the last wraps to the first", {key::kDown, key::kDown, key::kDown}, 1},
      {"other keys ignored", {key::kLeft, key::kF1, 'x'}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // MenuRun leaves its last row highlighted, and HighlightedRow would count that as a second one
    // in the next case.
    platform::ClrScr();
    MenuInit(menu);
    AddRows({kAutoNumber, kAutoNumber, kAutoNumber});
    for (int m : c.moves) {
      if (m == 'x') {
        console.Key(m);
      } else {
        console.Extended(m);
      }
    }
    console.Key(key::kEnter);
    MenuRun(menu);
    EXPECT_EQ(menu.chosen, c.chosen);
    EXPECT_FALSE(menu.escaped);
    // Item n is on row n + 1, because the rows start at 2.
    EXPECT_EQ(HighlightedRow(), c.chosen + 1);
    EXPECT_EQ(console.KeysLeft(), 0u);
  }
}

TEST_F(MenuTest, LeavingARowGivesBackItsNormalAttribute) {
  MenuInit(menu);
  AddRows({kAutoNumber, kAutoNumber});
  // Matches neither menu colour, so the check at the end shows that MenuRun gave the caller's
  // attribute back.
  platform::SetTextAttr(0x4E);
  console.Extended(key::kDown);
  console.Key(key::kEsc);
  MenuRun(menu);
  EXPECT_TRUE(menu.escaped);
  // Down had already moved the highlight to item 2, but only Enter takes the new number over.
  EXPECT_EQ(menu.chosen, 1) << "Esc keeps chosen";
  EXPECT_EQ(console.Attr(5, 2), kNormal);
  EXPECT_EQ(console.Attr(20, 3), kHigh) << "the current row stays highlighted";
  EXPECT_EQ(console.Attr(21, 3), 0x07);
  EXPECT_EQ(platform::TextAttr(), 0x4E);
}

// The items 0, 1, 3 and 5 are on rows 2 to 5. For chosen 2 the first number not below it is 3, on
// row 4; for 200 there is none, and the menu starts on the first item.
TEST_F(MenuTest, StartsOnTheFirstItemNotBelowChosen) {
  const struct {
    int chosen;
    int row;
  } cases[] = {{3, 4}, {2, 4}, {0, 2}, {5, 5}, {200, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen);
    platform::ClrScr();
    MenuInit(menu);
    AddRows({0, 1, 3, 5});
    menu.chosen = static_cast<std::uint8_t>(c.chosen);
    console.Key(key::kEnter);
    MenuRun(menu);
    EXPECT_EQ(HighlightedRow(), c.row);
  }
}

TEST_F(MenuTest, EmptyMenuReturnsAtOnce) {
  MenuInit(menu);
  // Unusual values, so that any write to chosen or escaped would show. No key is queued either, so
  // a key read would throw.
  menu.chosen = 7;
  menu.escaped = true;
  MenuRun(menu);
  EXPECT_EQ(menu.chosen, 7);
  EXPECT_TRUE(menu.escaped);
  EXPECT_EQ(console.Presents(), 0);
}

TEST_F(MenuTest, MenuDoneThenAFreshRingFromOne) {
  MenuInit(menu);
  AddRows({4, 9});
  menu.current = 1;
  MenuDone(menu);
  EXPECT_TRUE(menu.items.empty());
  AddRows({kAutoNumber, kAutoNumber});
  ASSERT_EQ(menu.items.size(), 2U);
  EXPECT_EQ(menu.current, 0U);
  EXPECT_EQ(menu.items[0].number, 1);
  EXPECT_EQ(menu.items[1].number, 2);
}

struct AskYesNoTest : MenuTest {
  // The moves are sent as extended keys and the last as a plain one, which suits Enter and Esc.
  bool Ask(std::initializer_list<int> moves, int last) {
    for (int m : moves) console.Extended(m);
    console.Key(last);
    return AskYesNo("Exit without save ?");
  }
};

TEST_F(AskYesNoTest, AnswersByKeys) {
  EXPECT_TRUE(Ask({}, key::kEnter));
  EXPECT_FALSE(Ask({key::kDown}, key::kEnter));
  EXPECT_FALSE(Ask({key::kUp}, key::kEnter)) << "Up on Yes wraps to No";
  EXPECT_TRUE(Ask({key::kDown, key::kDown}, key::kEnter)) << "Down on No wraps to Yes";
  EXPECT_FALSE(Ask({}, key::kEsc));
  // Two Downs lead back to Yes, so this shows that Esc means no whatever row is highlighted.
  EXPECT_FALSE(Ask({key::kDown, key::kDown}, key::kEsc));
}

TEST_F(AskYesNoTest, DrawsItsBoxAndPutsTheScreenBack) {
  // A small window, an unusual attribute and some text give the box a state to restore; the
  // window's left edge is stored from 0, hence 9 for column 10.
  platform::Window(10, 10, 30, 20);
  platform::SetTextAttr(0x5A);
  platform::Write("keep");
  const std::string before = console.Screen();
  console.Key(key::kEnter);
  EXPECT_TRUE(AskYesNo("Delete users ?"));
  EXPECT_EQ(console.Screen(), before);
  EXPECT_EQ(platform::CurrentWindow().left, 9);
  EXPECT_EQ(platform::TextAttr(), 0x5A);
}

TEST_F(AskYesNoTest, BoxLayout) {
  // No key queued: the prompt fails at its key read, leaving its picture up.
  EXPECT_THROW(AskYesNo("Delete users ?"), platform::ScriptedKeysExhausted);
  const std::string q = "Delete users ?";
  // Centres the question in 38 cells from column 20: 14 characters leave 24, half of that is 12,
  // and the text starts in column 32.
  const int column = 20 + (38 - static_cast<int>(q.size())) / 2;
  EXPECT_EQ(console.Row(6).substr(column - 1, q.size()), q);
  EXPECT_EQ(console.Attr(column, 6), 0x4E);
  EXPECT_EQ(console.Char(20, 5), 218);
  EXPECT_EQ(console.Attr(19, 4), 0x4C) << "filled one cell beyond the frame";
  EXPECT_EQ(console.Attr(62, 6), 0x07) << "no shadow";
  EXPECT_EQ(console.Row(8).substr(36, 3), "Yes");
  EXPECT_EQ(console.Row(9).substr(36, 2), "No");
  EXPECT_EQ(console.Attr(37, 8), 0x1F) << "Yes highlighted";
  EXPECT_EQ(console.Attr(37, 9), 0x4F);
  EXPECT_EQ(console.Row(7).substr(20, 39), std::string(39, '\xC4'));
  EXPECT_EQ(console.Attr(21, 7), 0x40);
}

TEST_F(AskYesNoTest, LongQuestionStartsLeftOfTheBox) {
  // C++ division would truncate -1.5 to -1 and start in column 19. The expected start is 20 - 2 =
  // 18, so the layout has to round down for negative values too.
  EXPECT_THROW(AskYesNo(std::string(41, 'q')), platform::ScriptedKeysExhausted);
  // (38 - 41) div 2 rounds down to -2.
  EXPECT_EQ(console.Char(18, 6), 'q');
  EXPECT_EQ(console.Char(17, 6), ' ');
}

}  // namespace
}  // namespace kit
