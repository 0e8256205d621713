// The users list and its two group forms, driven key by key through the
// scripted console on databases built by InsertUser, checked on the screen
// and in USERS.TDB.

#include "manager/users_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kit/screen.h"
#include "kit/text_dates.h"
#include "manager/manager_state.h"
#include "manager/user_database.h"
#include "manager_fixture.h"
#include "platform/console.h"
#include "platform/io_error.h"
#include "platform/record_file.h"
#include "platform/system.h"
#include "test-support/golden_screen.h"

namespace manager {

using formats::kDeleteUser;
using formats::kDoNotUpdate;
using formats::kNormalUpdate;
using formats::kRegisteredNormalUpdate;
using formats::kRegisteredRenewUser;
using formats::kRenewUser;
using formats::kSysopMark;
using formats::kUserDatabaseName;
using formats::kUserRecordSize;
using formats::NameSortsBefore;
using formats::ReadSiteOperator;
using formats::UserRecord;

namespace {

namespace key = platform::key;
using testing::NewUser;
using Names = std::vector<std::string>;

const kit::PackedDate kToday = kit::TextToDate("07-04-1996");
const kit::PackedDate kYesterday = kit::TextToDate("07-03-1996");
const kit::PackedDate kNextYear = kit::TextToDate("07-04-1997");

// Stands at the day of kToday, so whether a subscription has expired does not depend on when the
// tests are run.
class FixedClock : public platform::Clock {
 public:
  platform::DateTime Now() override { return {1996, 7, 4, 10, 0, 0, 0}; }
};

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Reads the file by name and not through UserFile, so it shows what is on disk. A partial record
// at the end is left out: with 51-byte records, 122 bytes give the records at 0 and 51.
std::vector<UserRecord> StoredRecords() {
  const auto bytes = testing::ReadBytes(kUserDatabaseName);
  std::vector<UserRecord> records;
  for (std::size_t at = 0; at + kUserRecordSize <= bytes.size(); at += kUserRecordSize) {
    UserRecord::Bytes record{};
    std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(at),
              bytes.begin() + static_cast<std::ptrdiff_t>(at + kUserRecordSize), record.begin());
    records.emplace_back(record);
  }
  return records;
}

class UsersListTest : public testing::ManagerTest {
 public:
  void SetUp() override {
    ManagerTest::SetUp();
    // The clock is a member of the fixture, so TearDown must take the pointer back before the
    // fixture is destroyed.
    platform::SetClock(&clock_);
  }
  void TearDown() override {
    platform::SetClock(nullptr);
    ManagerTest::TearDown();
  }

  // USERS.TDB made the way the add-user screen makes it; keys decoded.
  void MakeUsers(const std::vector<UserRecord>& users) {
    // Opening creates the file when there is none. The users are added to whatever the file
    // already holds, so a test that repeats names has to remove it first, or InsertUser would
    // refuse them as duplicates.
    ASSERT_TRUE(OpenUserFile());
    for (const UserRecord& user : users) ASSERT_TRUE(InsertUser(user));
  }
  // "User 00", "User 01", ... in name order; inserted once per size, then
  // the same bytes for every case.
  void MakeNumberedUsers(int count) {
    // Static, so the bytes made for one size serve later tests in the same process too; inserting
    // rewrites the file once per user, which would be slow to repeat.
    static std::map<int, std::vector<std::uint8_t>> made;
    if (!made.contains(count)) {
      std::vector<UserRecord> users;
      // Goes from the highest number down, so each insert lands in front of the earlier ones and
      // the name order comes from InsertUser. The key of user i is 1000000 + i.
      for (int i = count - 1; i >= 0; --i) users.push_back(NewUser(Numbered(i), 1000000 + i));
      MakeUsers(users);
      made[count] = testing::ReadBytes(kUserDatabaseName);
    }
    // The file is replaced while closed and then opened again, so that UserFile does not go on
    // with the size or the data of the file before.
    UserFile.Close();
    testing::WriteBytes(kUserDatabaseName, made[count]);
    ASSERT_TRUE(OpenUserFile());
  }
  // Two digits keep name order and number order the same, User 09 before User 10. It works for 0
  // to 99.
  static std::string Numbered(int i) {
    return std::string("User ") + static_cast<char>('0' + i / 10) + static_cast<char>('0' + i % 10);
  }

  // Runs the list. Whenever it waits with no key queued, the next step looks
  // at the screen and queues keys; after the last step, Esc.
  void RunList(std::vector<std::function<void()>> steps) {
    std::size_t next = 0;
    // The function refers to the local variables of this call, which is why it is taken away again
    // below once the list has closed.
    console_.OnKeysExhausted([&] {
      if (next < steps.size()) {
        // The index moves on before the step runs, so each step runs once even when it queues
        // nothing and the list waits again at once.
        steps[next++]();
      } else {
        console_.Key(key::kEsc);
      }
    });
    UsersList();
    console_.OnKeysExhausted({});
    // Catches a list that closed too early; the checks in the remaining steps would otherwise be
    // skipped without a sign.
    EXPECT_EQ(next, steps.size()) << "the list closed before its last step";
  }

  void Keys(std::initializer_list<int> extended) {
    for (int code : extended) console_.Extended(code);
  }
  // A date field takes its eight digits from its first position.
  void TypeDate(const std::string& digits) {
    // Eight Lefts reach the first digit from any place in the field, so the typed digits replace
    // the whole date. They go in day first: 31121998 is December 31, 1998.
    for (int i = 0; i < 8; ++i) console_.Extended(key::kLeft);
    console_.Type(digits);
  }

  // The name on list row `row` (1..18) as the screen shows it.
  std::string NameOnRow(int row) const { return Trimmed(console_.Row(row + 3).substr(2, 35)); }
  Names Page() const {
    Names names;
    // Stops at the first blank row, so a short last page gives just the names on it.
    for (int row = 1; row <= 18 && !NameOnRow(row).empty(); ++row) names.push_back(NameOnRow(row));
    return names;
  }
  // The row with the red background, 0 when none.
  int LitRow() const {
    int lit = 0;
    for (int row = 1; row <= 18; ++row) {
      // The high four bits of an attribute are the background, and 4 is red. The name's first
      // column stands for the whole row.
      if (console_.Attr(3, row + 3) >> 4 == 4) {
        EXPECT_EQ(lit, 0) << "two rows lit";
        lit = row;
      }
    }
    return lit;
  }
  // Without a lit row this reads the line above the list, so a missing highlight does not pass for
  // a user.
  std::string LitName() const { return NameOnRow(LitRow()); }
  bool MarkedSign(int row) const { return console_.Char(56, row + 3) == 254; }
  std::string SearchBox() const { return console_.Row(22).substr(7, 40); }
  std::string Status() const { return Trimmed(console_.Row(25).substr(20)); }

  platform::ScriptedConsole console_;
  FixedClock clock_;
};

TEST_F(UsersListTest, PagingKeysMoveThePageAndTheHighlight) {
  struct Case {
    const char* what;
    int users;
    std::vector<int> keys;
    std::string firstShown;
    int litRow;
  };
  // The list opens with row 1 lit, so nine Downs light row 10.
  const std::vector<int> tenthRow(9, key::kDown);
  auto then = [](std::vector<int> keys, std::initializer_list<int> more) {
    keys.insert(keys.end(), more);
    return keys;
  };
  // A page has 18 rows, so with 40 users the last page starts at 40 - 18 = 22. From row 10, PgDn
  // goes from top 0 to 18 and keeps the row. A second one would pass 22, so the page stops there
  // and the last row is lit. PgUp from top 22 goes to 4 and keeps row 18, but PgUp from top 18
  // arrives at the first page and lights row 1.
  const Case cases[] = {
      {"5: End", 5, {key::kEnd}, "User 00", 5},
      {"5: Down on the last row", 5, {key::kEnd, key::kDown}, "User 00", 5},
      {"5: PgDn as End", 5, {key::kPgDn}, "User 00", 5},
      {"5: PgUp as Home", 5, {key::kEnd, key::kPgUp}, "User 00", 1},
      {"5: Up on the first row", 5, {key::kUp}, "User 00", 1},
      {"40: PgDn from row 10", 40, then(tenthRow, {key::kPgDn}), "User 18", 10},
      {"40: PgDn twice from row 10", 40, then(tenthRow, {key::kPgDn, key::kPgDn}), "User 22", 18},
      {"40: PgUp back from the middle page", 40, then(tenthRow, {key::kPgDn, key::kPgUp}),
       "User 00", 1},
      {"40: Down past row 18 scrolls by one", 40, std::vector<int>(18, key::kDown), "User 01", 18},
      {"40: Up on row 1 scrolls back by one", 40, {key::kPgDn, key::kUp}, "User 17", 1},
      {"40: PgUp keeps the row", 40, {key::kEnd, key::kPgUp}, "User 04", 18},
      {"40: End", 40, {key::kEnd}, "User 22", 18},
      {"40: Home after End", 40, {key::kEnd, key::kHome}, "User 00", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeNumberedUsers(c.users);
    // Queued keys are handled before the list waits again, so the second step sees the screen
    // after the last of them.
    RunList({[&] {
               for (int k : c.keys) console_.Extended(k);
             },
             [&] {
               EXPECT_EQ(NameOnRow(1), c.firstShown);
               EXPECT_EQ(LitRow(), c.litRow);
               console_.Key(key::kEsc);
             }});
    UserFile.Close();
    // Removed because the first use of another size inserts its users one by one, and names left
    // over from this size would be refused as duplicates.
    std::filesystem::remove(kUserDatabaseName);
  }
}

TEST_F(UsersListTest, ScrollMarkFollowsTheCurrentUser) {
  MakeNumberedUsers(40);
  auto markRow = [&] {
    int found = 0;
    for (int y = 5; y <= 20; ++y) {
      if (console_.Char(76, y) == 254) {
        EXPECT_EQ(found, 0);
        found = y;
      } else {
        EXPECT_EQ(console_.Char(76, y), 177) << y;
      }
    }
    return found;
  };
  RunList({[&] {
             EXPECT_EQ(markRow(), 5);  // at least 1
             Keys({key::kEnd});
           },
           [&] {
             EXPECT_EQ(markRow(), 20);  // 40 * 16 / 40 = 16
             // Three steps up from user 40 make user 37 the current one; the page does not scroll,
             // which shows that the mark follows the user and not the page.
             Keys({key::kUp, key::kUp, key::kUp});
           },
           [&] {
             EXPECT_EQ(markRow(), 18);  // 37 * 16 / 40 = 14
             console_.Key(key::kEsc);
           }});
}

class UsersSearchTest : public UsersListTest {
 protected:
  void SetUp() override {
    UsersListTest::SetUp();
    // The names mix cases on purpose. In the list's order joan comes before JOHN SMITH, and JOHN
    // SMITH before Johnny, because a blank sorts before a letter.
    MakeUsers({NewUser("Adam"), NewUser("Jack"), NewUser("joan"), NewUser("JOHN SMITH"),
               NewUser("Johnny"), NewUser("Jonas"), NewUser("Zed")});
  }
};

TEST_F(UsersSearchTest, TypedLettersFindTheFirstNameWithThatBeginningInAnyCase) {
  struct Case {
    const char* typed;
    std::string lit;
    std::string box;
  };
  // A letter that leads to no name is dropped and the text before it stays. In "joxh" the x goes
  // and the h then extends "jo" to "joh". In "q" the first letter already fails, so the box stays
  // empty and Adam stays lit.
  const Case cases[] = {
      {"j", "Jack", "\xB4 j \xC3"},
      {"jo", "joan", "\xB4 jo \xC3"},
      {"joh", "JOHN SMITH", "\xB4 joh \xC3"},
      {"JoH", "JOHN SMITH", "\xB4 JoH \xC3"},
      {"johnn", "Johnny", "\xB4 johnn \xC3"},
      {"jox", "joan", "\xB4 jo \xC3"},  // nothing begins with JOX: the x is dropped
      {"joxh", "JOHN SMITH", "\xB4 joh \xC3"},
      {"q", "Adam", "\xB4  \xC3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // The list is opened anew for each case, so the search text starts empty and the first user is
    // the current one.
    RunList({[&] { console_.Type(c.typed); },
             [&] {
               EXPECT_EQ(LitName(), c.lit);
               EXPECT_EQ(NameOnRow(1), c.lit);  // a found user comes to the top
               // Compares as much as the case gives, from the left frame mark to the right one.
               // The text is shown as typed, "JoH" included, although the search ignores case.
               EXPECT_EQ(SearchBox().substr(0, c.box.size()), c.box);
               console_.Key(key::kEsc);
             }});
  }
}

TEST_F(UsersSearchTest, BackspaceSearchesTheShorterTextFromTheStart) {
  RunList({[&] { console_.Type("joh"); },
           [&] {
             EXPECT_EQ(LitName(), "JOHN SMITH");
             // Dropping the h must lead back: joan matches "jo" and stands before JOHN SMITH, so a
             // search going on from the current user would miss her.
             console_.Key(key::kBackspace);
           },
           [&] {
             EXPECT_EQ(LitName(), "joan");
             // The closing mark of the longer text is covered by the frame line.
             EXPECT_EQ(SearchBox().substr(0, 7), "\xB4 jo \xC3\xC4");
             // The box for "joh" had its closing mark in column 14. With "jo" the mark moves to
             // column 13, and 14 must be frame again, in colour as well as in character.
             EXPECT_EQ(console_.Attr(14, 22), 0x10);
             console_.Key(key::kBackspace);
             // The second of these empties the text, which leads back to the first user of the
             // list.
             console_.Key(key::kBackspace);
           },
           [&] {
             EXPECT_EQ(LitName(), "Adam");
             EXPECT_EQ(SearchBox().substr(0, 5), "\xB4  \xC3\xC4");
             console_.Key(key::kBackspace);  // nothing left to drop
           },
           [&] {
             EXPECT_EQ(LitName(), "Adam");
             console_.Key(key::kEsc);
           }});
}

TEST_F(UsersSearchTest, SearchStartsAtTheCurrentUserUnlessTheTextSortsBeforeHim) {
  struct Case {
    const char* typed;
    std::string lit;
  };
  // The current user is Johnny.
  const Case cases[] = {{"j", "Johnny"}, {"jo", "Johnny"}, {"jon", "Jonas"},
                        {"ja", "Jack"},  {"a", "Adam"},    {"z", "Zed"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    RunList({[&] {
               // Adam is lit at the start, so four Downs pass Jack, joan and JOHN SMITH and reach
               // Johnny.
               Keys({key::kDown, key::kDown, key::kDown, key::kDown});
             },
             [&] {
               EXPECT_EQ(LitName(), "Johnny");
               console_.Type(c.typed);
             },
             [&] {
               EXPECT_EQ(LitName(), c.lit);
               console_.Key(key::kEsc);
             }});
  }
}

TEST_F(UsersListTest, InsPlusAndMinusSetTheMarksShownInColumn56) {
  MakeNumberedUsers(5);
  RunList({[&] {
             Keys({key::kDown, key::kIns});
           },
           [&] {
             EXPECT_EQ(LitRow(), 2);  // Ins does not move the highlight
             EXPECT_TRUE(MarkedSign(2));
             EXPECT_EQ(console_.Attr(56, 5), 0x4A);  // light green on the lit row
             EXPECT_FALSE(MarkedSign(1));
             // Marks row 3, then goes back to row 2 and presses Ins a second time there, which
             // takes its mark off.
             Keys({key::kDown, key::kIns, key::kUp, key::kIns});
           },
           [&] {
             EXPECT_FALSE(MarkedSign(2));
             EXPECT_TRUE(MarkedSign(3));
             // The sign keeps its light green and takes the background of its row: blue here, red
             // on the lit row.
             EXPECT_EQ(console_.Attr(56, 6), 0x1A);
             // Row 3 is marked already. Plus sets marks and does not toggle them, so row 3 must
             // stay marked with the others.
             console_.Key('+');
           },
           [&] {
             for (int row = 1; row <= 5; ++row) EXPECT_TRUE(MarkedSign(row)) << row;
             EXPECT_EQ(LitRow(), 2);
             console_.Key('-');
           },
           [&] {
             for (int row = 1; row <= 5; ++row) EXPECT_FALSE(MarkedSign(row)) << row;
             EXPECT_EQ(LitRow(), 2);
             console_.Key(key::kEsc);
           }});
}

TEST_F(UsersListTest, RowMarksShowActionExpiryAndMark) {
  struct Case {
    const char* name;
    std::uint8_t attribute;
    kit::PackedDate subDate;
    // Index 0 is column 50 with the do-not-update sign, index 2 is column 52 with the renewal sign
    // and index 4 is column 54 with the expiry sign. Index 6, the mark, stays blank since nobody
    // is marked here.
    std::string signs;    // columns 50 to 56
    std::uint8_t nameFg;  // colour of the name
  };
  // The signs are independent of each other: Ida shows both do-not-update and expiry. Hal's date
  // is today and counts as valid. Users who get no update, Ann, Fay and Ida, have their names in
  // colour 9, the others in 15.
  const Case cases[] = {
      {"Ann", kDoNotUpdate, kNextYear, "\x0F      ", 9},
      {"Bob", kNormalUpdate, kNextYear, "       ", 15},
      {"Carl", kRegisteredNormalUpdate, kNextYear, "       ", 15},
      {"Dora", kRenewUser, kNextYear, "  \x04    ", 15},
      {"Eve", kRegisteredRenewUser, kNextYear, "  \x04    ", 15},
      {"Fay", kDeleteUser, kNextYear, "       ", 9},
      {"Gus", kNormalUpdate, kYesterday, "    \xF0  ", 15},
      {"Hal", kNormalUpdate, kToday, "       ", 15},
      {"Ida", kDoNotUpdate, kYesterday, "\x0F   \xF0  ", 9},
  };
  std::vector<UserRecord> users;
  for (const Case& c : cases) users.push_back(NewUser(c.name, 1234567, 10, c.attribute, c.subDate));
  MakeUsers(users);
  RunList({[&] {
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      const Case& c = cases[i];
      const int row = static_cast<int>(i) + 1, y = row + 3;
      // Row 1 is lit when the list opens, so its cells have the red background and the other rows
      // the blue one.
      const std::uint8_t bg = row == 1 ? 0x40 : 0x10;
      EXPECT_EQ(NameOnRow(row), c.name);
      EXPECT_EQ(console_.Row(y).substr(49, 7), c.signs) << c.name;
      EXPECT_EQ(console_.Attr(3, y), bg | c.nameFg) << c.name;
      // Steps through column 52 for renewal and column 54 for expiry. Where a sign is shown it is
      // light green, whatever the colour of the name.
      for (int x = 52; x <= 54; x += 2) {
        if (console_.Char(x, y) != ' ') {
          EXPECT_EQ(console_.Attr(x, y), bg | 10) << c.name;
        }
      }
    }
    console_.Key(key::kEsc);
  }});
}

TEST_F(UsersListTest, GoldenScreenOfAPageWithEveryKindOfRowMark) {
  MakeUsers({NewUser("Ann Keep", 1111111, 10, kDoNotUpdate, kNextYear),
             NewUser("Bob Normal", 1222222, 10, kNormalUpdate, kNextYear),
             NewUser("Carl Renew", 1333333, 10, kRenewUser, kNextYear),
             NewUser("Dora Registered", 1444444, 10, kRegisteredRenewUser, kYesterday),
             NewUser("Eve Delete", 1555555, 10, kDeleteUser, kNextYear),
             NewUser("Fay Expired", 1666666, 10, kNormalUpdate, kYesterday),
             NewUser("Gus Sysop%7%", 2777777, 10, kNormalUpdate, kNextYear),
             NewUser("Hal Today", 1888888, 10, kNormalUpdate, kToday)});
  RunList({[&] {
             // The marks go on rows 3, 5 and 7, and three Ups end on row 4. The picture thus has
             // marked and unmarked rows, and the lit row is Dora, who has both the renewal and the
             // expiry sign.
             Keys({key::kDown, key::kDown, key::kIns, key::kDown, key::kDown, key::kIns, key::kDown,
                   key::kDown, key::kIns, key::kUp, key::kUp, key::kUp});
           },
           [&] {
             EXPECT_GOLDEN_SCREEN("manager/tests/golden/users_list.screen");
             console_.Key(key::kEsc);
           }});
}

TEST_F(UsersListTest, EnterOpensTheUserAndTheRowShowsWhatWasSaved) {
  MakeUsers(
      {NewUser("Ann"), NewUser("Bob", 1234567, 10, kNormalUpdate, kYesterday), NewUser("Carl")});
  const auto before = StoredRecords();
  RunList({[&] { Keys({key::kDown}); },
           [&] {
             EXPECT_EQ(console_.Char(54, 5), 0xF0);
             console_.Key(key::kEnter);
             // A new date and security; the date field takes its digits from
             // its first position.
             TypeDate("01011999");
             // Two Downs lead from the date to Security, which holds 10 with the cursor behind it,
             // so the 5 makes 105.
             Keys({key::kDown, key::kDown});
             console_.Type("5");
             Keys({key::kF10});
             console_.Key(' ');  // "Record was updated"
             console_.Key(key::kEsc);
           },
           [&] {
             EXPECT_EQ(LitName(), "Bob");
             // The list must show the saved record and not the copy it drew before Enter.
             EXPECT_EQ(console_.Char(54, 5), ' ');
             EXPECT_EQ(Status(), "ENTER=View,INS/+/-=Mark,F1=A group mark,F2=Update,F3=Delete");
             console_.Key(key::kEsc);
           }});
  const auto after = StoredRecords();
  ASSERT_EQ(after.size(), 3u);
  // The neighbours are compared as whole records, so a save that hit the wrong place would show.
  EXPECT_EQ(after[0], before[0]);
  EXPECT_EQ(after[2], before[2]);
  EXPECT_EQ(after[1].Security(), 105);
  EXPECT_EQ(after[1].SubDate(), kit::TextToDate("01-01-1999"));
}

TEST_F(UsersListTest, F3WithNothingMarkedAsksNothing) {
  MakeNumberedUsers(3);
  const auto before = testing::ReadBytes(kUserDatabaseName);
  const std::string screen = console_.Screen();
  RunList({[&] { Keys({key::kF3}); },
           [&] {
             EXPECT_EQ(console_.Screen().find("Delete users ?"), std::string::npos);
             EXPECT_EQ(Page(), (Names{"User 00", "User 01", "User 02"}));
             console_.Key(key::kEsc);
           }});
  EXPECT_EQ(testing::ReadBytes(kUserDatabaseName), before);
  // Opening and closing the list must give back the screen below it, even after a key that had
  // nothing to do.
  EXPECT_EQ(console_.Screen(), screen);  // the list leaves the screen as it was
}

TEST_F(UsersListTest, F3DeletesTheMarkedUsersAfterYes) {
  MakeNumberedUsers(6);
  struct Case {
    const char* answer;
    std::vector<int> answerKeys;
    Names left;
  };
  // The order matters, as both cases use the same database: No must come first and leave the six
  // users for Yes. The marks are on User 01 and on User 05, which End reaches.
  const Case cases[] = {
      {"No", {key::kDown}, {"User 00", "User 01", "User 02", "User 03", "User 04", "User 05"}},
      {"Yes", {}, {"User 00", "User 02", "User 03", "User 04"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    RunList({[&] {
               Keys({key::kDown, key::kIns, key::kEnd, key::kIns, key::kF3});
             },
             [&] {
               EXPECT_NE(console_.Screen().find("Delete users ?"), std::string::npos);
               // Down moves from Yes, which is selected at first, to No. For the Yes case there is
               // nothing to press before Enter.
               for (int k : c.answerKeys) console_.Extended(k);
               console_.Key(key::kEnter);
             },
             [&] {
               EXPECT_EQ(Page(), c.left);
               console_.Key(key::kEsc);
             }});
    // The page alone could be right while the file is not, so the names are compared on disk as
    // well.
    EXPECT_EQ(testing::StoredNames(), c.left);
  }
}

TEST_F(UsersListTest, DeletingEveryUserClosesTheList) {
  MakeNumberedUsers(4);
  const std::string screen = console_.Screen();
  RunList({[&] {
    // Plus marks all four users, so the confirmed delete leaves an empty file and the list has
    // nobody left to show.
    console_.Key('+');
    Keys({key::kF3});
    console_.Key(key::kEnter);  // Yes
  }});
  EXPECT_TRUE(testing::StoredNames().empty());
  EXPECT_EQ(console_.Screen(), screen);
  EXPECT_EQ(console_.CursorStart(), 8);
}

// After a delete the marks name other users and the file has moved under the
// list: Enter on the new last user must open and save him, no one else.
TEST_F(UsersListTest, EnterOnTheLastUserAfterAGroupDeleteSavesHim) {
  MakeNumberedUsers(6);
  RunList({[&] {
             // End and Ins mark User 05, two Ups and Ins mark User 03. Deleting both moves User 04
             // from record 4 to record 3.
             Keys({key::kEnd, key::kIns, key::kUp, key::kUp, key::kIns, key::kF3});
           },
           [&] { console_.Key(key::kEnter); },  // Yes
           [&] {
             EXPECT_EQ(Page(), (Names{"User 00", "User 01", "User 02", "User 04"}));
             // Record number 3 was marked before the delete and now belongs to User 04. A mark
             // kept by number would make him the next one deleted.
             for (int row = 1; row <= 4; ++row) EXPECT_FALSE(MarkedSign(row));
             Keys({key::kEnd});
             console_.Key(key::kEnter);
             Keys({key::kDown, key::kDown});
             // Security holds 10 and the 7 is added behind it, so 107 must be found in User 04 and
             // in nobody else.
             console_.Type("7");
             Keys({key::kF10});
             console_.Key(' ');
             console_.Key(key::kEsc);
           },
           [&] {
             EXPECT_EQ(LitName(), "User 04");
             console_.Key(key::kEsc);
           }});
  const auto after = StoredRecords();
  ASSERT_EQ(after.size(), 4u);
  EXPECT_EQ(after[3].Name(), "User 04");
  EXPECT_EQ(after[3].Security(), 107);
  // Had the save gone to a place worked out before the delete, one of these users would have been
  // overwritten or the file would have grown.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(after[i].Security(), 10) << i;
}

TEST_F(UsersListTest, EmptyDatabaseSaysSoAndAnyKeyCloses) {
  ASSERT_TRUE(OpenUserFile());
  const std::string screen = console_.Screen();
  RunList({[&] {
    EXPECT_EQ(console_.Row(11).substr(30, 13), "File is empty");
    // An ordinary letter closes the message; Esc is not required.
    console_.Key('x');
  }});
  EXPECT_EQ(console_.Screen(), screen);
}

// Another program may change USERS.TDB while the list is open; the list goes
// on with what it can read or stops with the run-time error, never worse.
TEST_F(UsersListTest, DatabaseChangedOnTheDiskWhileTheListIsOpen) {
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  // The first two shorten the file that the list has open. The rename puts another file under the
  // name while the open one lives on without it, so reading on still works until the list opens
  // the name again.
  const Case cases[] = {
      {"cut short", [] { std::filesystem::resize_file(kUserDatabaseName, 2 * kUserRecordSize); }},
      {"emptied", [] { std::filesystem::resize_file(kUserDatabaseName, 0); }},
      {"replaced by a smaller file",
       [] {
         testing::WriteBytes("OTHER.TDB", testing::RecordBytes({testing::StoredUser("Zoe")}));
         std::filesystem::rename("OTHER.TDB", kUserDatabaseName);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // More users than one read-ahead holds, so that pages come from the disk.
    std::vector<UserRecord> users;
    // The users are 20000 * 51 = 1020000 bytes.
    users.reserve(20000);
    // Counting from 100000 gives every number six digits, so the names are in order without
    // sorting, as MakeDatabase needs them.
    for (int i = 0; i < 20000; ++i)
      users.push_back(testing::StoredUser("U" + std::to_string(100000 + i)));
    testing::MakeDatabase(users);
    // Either end is accepted: the list goes on and closes, or it stops with the disk read error.
    // Another error code fails the test.
    try {
      RunList({[&] {
                 c.change();
                 // End asks for records that no longer exist after the cut, right after the
                 // change.
                 Keys({key::kEnd});
               },
               [&] {
                 Keys({key::kUp, key::kHome, key::kPgDn});
                 console_.Type("u1001");
               },
               [&] {
                 console_.Key('+');
                 Keys({key::kF3});
                 console_.Key(key::kEnter);  // Yes: the list closes
               }});
    } catch (const platform::IoError& e) {
      EXPECT_EQ(e.Code(), platform::kDiskReadError);
    }
    // An exception leaves RunList before it takes its wait function away, and that function refers
    // to variables that are gone by now.
    console_.OnKeysExhausted({});
    UserFile.Close();
    std::filesystem::remove(kUserDatabaseName);
  }
}

// The user information screen may stand open for long. When another program
// has meanwhile cut the file before the user's place, saving him must not
// write there: the gap before him would be filled with empty users, which a
// compile would send to every site.
TEST_F(UsersListTest, SavingAUserTheFileNoLongerHoldsWritesNothing) {
  struct Case {
    const char* what;
    std::uintmax_t cutTo;  // in records; the user saved is record 29
  };
  // The third case leaves 29 records, numbers 0 to 28, so the file ends exactly where record 29
  // would begin. Writing him there would leave no gap but would still bring back a user the file
  // no longer holds.
  const Case cases[] = {
      {"cut to two users", 2},
      {"emptied", 0},
      {"cut just before him", 29},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Restores all thirty users from the stored bytes, whatever the case before cut off.
    MakeNumberedUsers(30);
    bool failed = false;
    try {
      RunList({[&] { Keys({key::kEnd}); },
               [&] {
                 EXPECT_EQ(LitName(), "User 29");
                 // Cut while the list already shows User 29, so Enter opens him from what the list
                 // has in memory and the loss comes to light when he is saved.
                 std::filesystem::resize_file(kUserDatabaseName, c.cutTo * kUserRecordSize);
                 console_.Key(key::kEnter);
                 Keys({key::kDown, key::kDown});
                 console_.Type("7");
                 Keys({key::kF10});
                 console_.Key(' ');  // "Record was updated"
                 console_.Key(key::kEsc);
               }});
    } catch (const platform::IoError& e) {
      failed = true;
      EXPECT_EQ(e.Code(), platform::kDiskReadError);
    }
    console_.OnKeysExhausted({});
    EXPECT_TRUE(failed) << "the save went on as if the user were still there";
    // The size must be exactly the cut one: a write behind the end would have made the file
    // longer.
    EXPECT_EQ(std::filesystem::file_size(kUserDatabaseName), c.cutTo * kUserRecordSize);
    UserFile.Close();
  }
}

// F3, F10 and Esc on the user information screen put a site tag on a user or
// take it off: the Name changes, and with it the user's place in name order.
// He moves there in one replacement of the file, keeping his key (with or
// without the mark) and every other field, and stays the list's current
// user; a mark made before stays with its user. A Name another user already
// has is refused, and nothing is written.
TEST_F(UsersListTest, SiteTagPutOnOrTakenOffMovesTheUserToHisPlace) {
  struct Case {
    const char* what;
    std::vector<UserRecord> users;  // stored
    // Counts from 0 in the stored order. As the list opens on the first user, it is also the
    // number of Downs needed to reach him.
    int open;                       // the user whose tag changes
    Names after;                    // USERS.TDB afterwards; empty: as before
    std::string lit;                // the list's current user afterwards
    int mark = -1;                  // a user marked before, who keeps his mark
  };
  const auto user = [](const std::string& name, kit::UserKey key) {
    return testing::StoredUser(name, key, 10, kNormalUpdate, 25110);
  };
  // A blank sorts before a percent sign, so "Ann%0%" goes behind "Ann Smith", from record 0 to 1,
  // and the mark on Ann Smith has to follow her from 1 to 0. "Zoe" without its tag is the
  // beginning of "Zoe Adams" and goes in front of her. The last two cases lead to a name that
  // exists already, once by putting the tag on and once by taking it off.
  const Case cases[] = {
      {"first user marked, after Ann Smith",
       {user("Ann", 1100001), user("Ann Smith", 1100002), user("Bob", 1100003)},
       0,
       {"Ann Smith", "Ann%0%", "Bob"},
       "Ann",
       1},
      {"last user unmarked, before Zoe Adams",
       {user("Ann", 1100001), user("Zoe Adams", 1100002), user("Zoe%2%", 2100003)},
       2,
       {"Ann", "Zoe", "Zoe Adams"},
       "Zoe",
       0},
      {"marked in the middle, staying in place",
       {user("Aaron", 1100001), user("Ann", 1100002), user("Bob", 1100003)},
       1,
       {"Aaron", "Ann%0%", "Bob"},
       "Ann"},
      {"first user marked beside Ann Smith%0%",
       {user("Ann Smith", 1100001), user("Ann Smith%0%", 2100002)},
       0,
       {},
       "Ann Smith"},
      {"last user unmarked beside Mary Jones",
       {user("Mary Jones", 1100001), user("Mary Jones%3%", 2100002)},
       1,
       {},
       "Mary Jones"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::MakeDatabase(c.users);
    const std::vector<UserRecord> before = StoredRecords();
    const bool refused = c.after.empty();
    RunList({[&] {
               // Without a mark the count is -1, so this loop does nothing. With one, Home
               // afterwards returns to the first user, from where the next loop counts.
               for (int i = 0; i < c.mark; ++i) Keys({key::kDown});
               if (c.mark >= 0) Keys({key::kIns, key::kHome});
               for (int i = 0; i < c.open; ++i) Keys({key::kDown});
               console_.Key(key::kEnter);
               // F3 puts the tag on a user without one and takes it off a site operator, so the
               // same two keys serve both kinds of case.
               Keys({key::kF3, key::kF10});
             },
             [&] {
               const std::string box = refused ? "Duplicate name, nothing to do"
                                               : "Record was updated, Press Any Key...";
               EXPECT_NE(console_.Screen().find(box), std::string::npos) << console_.Screen();
               console_.Key(' ');
               console_.Key(key::kEsc);
               // After a refusal the changed tag is still unsaved, so Esc asks and Enter takes the
               // Yes that is selected. After a real save there is no question, and this key would
               // open a user in the list.
               if (refused) console_.Key(key::kEnter);  // "Exit without save ?" Yes
             },
             [&] {
               EXPECT_EQ(LitName(), c.lit);
               for (int row = 1; row <= static_cast<int>(c.users.size()); ++row) {
                 // The list shows names without tags, so the stored name of the marked user is
                 // stripped before the comparison. Comparing by name and not by row is what shows
                 // that the mark moved with him.
                 const bool marked =
                     c.mark >= 0 && NameOnRow(row) == kit::StripSiteTag(c.users[c.mark].Name());
                 EXPECT_EQ(MarkedSign(row), marked) << "row " << row;
               }
               console_.Key(key::kEsc);
             }});
    const std::vector<UserRecord> now = StoredRecords();
    UserFile.Close();
    if (refused) {
      // Whole records are compared, so a refused save may not even have changed the user's
      // LastUpdate.
      EXPECT_EQ(now, before);
      continue;
    }
    EXPECT_EQ(testing::StoredNames(), c.after);
    for (std::size_t i = 1; i < now.size(); ++i) {
      // Checks the neighbours in the order of the database itself; equal names would fail too,
      // since neither sorts before the other.
      EXPECT_TRUE(NameSortsBefore(now[i - 1].Name(), now[i].Name())) << i;
    }
    const UserRecord& was = before[c.open];
    const bool wasOperator = ReadSiteOperator(was).siteOperator;
    for (const UserRecord& record : now) {
      if (kit::StripSiteTag(record.Name()) != kit::StripSiteTag(was.Name())) {
        // The other users may have a new place but must be found unchanged among the old records,
        // key and date included.
        EXPECT_NE(std::find(before.begin(), before.end(), record), before.end()) << record.Name();
        continue;
      }
      // Putting the tag on adds the mark, 1100001 to 2100001, and taking it off subtracts it,
      // 2100003 to 1100003. The rest of the key, from which the user is known, stays.
      EXPECT_EQ(record.DecodedKey(), was.DecodedKey() + (wasOperator ? -kSysopMark : kSysopMark));
      EXPECT_EQ(record.Security(), was.Security());
      EXPECT_EQ(record.SubDate(), was.SubDate());
      EXPECT_EQ(record.Attribute(), was.Attribute());
      EXPECT_EQ(record.LastUpdate(), StartDate);
    }
    EXPECT_FALSE(testing::Exists(kInsertTempName));
  }
}

class GroupFormsTest : public UsersListTest {
 public:
  // Opens the form of `formKey` in a list of `users`, types `keys` in it
  // and leaves the list.
  void RunForm(int formKey, const std::function<void()>& keysInForm,
               const std::function<void()>& before = {}) {
    // The second step runs when the form waits for a key. Once the form has closed and the list
    // waits, RunList sends the Esc that closes the list.
    RunList({[&] {
               if (before) before();
               Keys({formKey});
             },
             [&] { keysInForm(); }});
  }
};

TEST_F(GroupFormsTest, GoldenScreenOfMarkRecords) {
  MakeNumberedUsers(3);
  RunForm(key::kF1, [&] {
    EXPECT_GOLDEN_SCREEN("manager/tests/golden/mark_records.screen");
    // This Esc closes the form; the list below it gets its own from RunList.
    console_.Key(key::kEsc);
  });
}

TEST_F(GroupFormsTest, GoldenScreenOfUpdateFields) {
  MakeNumberedUsers(3);
  RunForm(key::kF2, [&] {
    EXPECT_GOLDEN_SCREEN("manager/tests/golden/update_fields.screen");
    console_.Key(key::kEsc);
  });
}

TEST_F(GroupFormsTest, MarkRecordsWithTheInitialValues) {
  // The form's initial ranges leave out two of these: 2Pac, because a digit sorts before the
  // letters, and Carl, whose subscription date is 0. The lower-case dora is taken, as the name
  // bounds ignore case.
  MakeUsers({NewUser("2Pac"), NewUser("Ann"), NewUser("Bob"), NewUser("Carl", 1234567, 10, 1, 0),
             NewUser("dora")});
  RunList({[&] {
             Keys({key::kF1, key::kF10});
           },
           [&] {
             EXPECT_EQ(Page(), (Names{"2Pac", "Ann", "Bob", "Carl", "dora"}));
             const bool expected[] = {false, true, true, false, true};
             for (int row = 1; row <= 5; ++row)
               EXPECT_EQ(MarkedSign(row), expected[row - 1]) << row;
             // Ins on a user it marked unmarks him; F1 again marks him once,
             // so a single Ins unmarks him again.
             Keys({key::kDown, key::kDown, key::kIns});
           },
           [&] {
             EXPECT_FALSE(MarkedSign(3));
             EXPECT_TRUE(MarkedSign(2));
             Keys({key::kF1, key::kF10});
           },
           [&] {
             EXPECT_TRUE(MarkedSign(3));
             Keys({key::kIns});
           },
           [&] {
             EXPECT_FALSE(MarkedSign(3));
             EXPECT_TRUE(MarkedSign(2));
             EXPECT_TRUE(MarkedSign(5));
             // Marked by both runs, and still once.
             Keys({key::kUp, key::kIns});
           },
           [&] {
             EXPECT_FALSE(MarkedSign(2));
             console_.Key(key::kEsc);
           }});
}

TEST_F(GroupFormsTest, MarkRecordsByTypedRanges) {
  struct Case {
    const char* what;
    std::function<void(GroupFormsTest&)> type;  // from the first field
    // The expected mark for each row, in the name order given here.
    std::vector<bool> marked;                   // Ann, Bob, Carl, Cy, Dora
    // A value above its range: the status line's notice, and where the field
    // shows the value it had, given back.
    std::string refusal = {};
    int refusedRow = 0, refusedColumn = 0;
    std::string givenBack = {};
  };
  // The movement is relative: field(n) presses Down n - 1 times from the current field. After
  // field(5) a field(2) therefore goes one further, to the sixth.
  auto field = [](int n) {
    return [n](GroupFormsTest& t) {
      for (int i = 1; i < n; ++i) t.Keys({key::kDown});
    };
  };
  auto retype = [](const char* text) {
    return [text](GroupFormsTest& t) {
      // 25 Backspaces empty even the longest name the field takes; on an empty field the extra
      // ones do nothing.
      for (int i = 0; i < 25; ++i) t.console_.Key(key::kBackspace);
      t.console_.Type(text);
    };
  };
  auto seq = [](std::initializer_list<std::function<void(GroupFormsTest&)>> parts) {
    // Copied into a vector because the contents of an initializer list end with the call, while
    // the returned function runs later.
    std::vector<std::function<void(GroupFormsTest&)>> all(parts);
    return [all](GroupFormsTest& t) {
      for (const auto& p : all) p(t);
    };
  };
  // The bounds are inclusive. Security 50 to 100 takes Bob with 50 and Carl with 100. An upper
  // name bound also takes the names that begin with it: until "c" includes Carl and Cy. In the
  // attribute case the typed 3 joins the initial upper bound, so Cy with 3 and Dora with 5 are
  // marked. Until July 1, 1997 takes Carl, January 2, 1997, and Dora, July 3, 1996, but not July
  // 4, 1997.
  const Case cases[] = {
      {"names b to c, typed in lower case",
       seq({retype("b"), field(2), retype("c")}),
       {false, true, true, true, false}},
      {"names from car", seq({retype("car")}), {false, false, true, true, true}},
      {"names until bob", seq({field(2), retype("bob")}), {true, true, false, false, false}},
      {"empty bounds take every name",
       seq({retype(""), field(2), retype("")}),
       {true, true, true, true, true}},
      {"security 50 to 100",
       seq({field(5), retype("50"), field(2), retype("100")}),
       {false, true, true, false, false}},
      {"attribute 3 to 5", seq({field(7), retype("3")}), {false, false, false, true, true}},
      {"subscription until the first of July 1997, typed day first",
       seq({field(4), [](GroupFormsTest& t) { t.TypeDate("01071997"); }}),
       {false, false, true, false, true}},
      {"security until 99999 is refused and stays 65535",
       seq({field(6), retype("99999")}),
       {true, true, true, true, true},
       "Security 99999 refused: 0..65535",
       11,
       47,
       "65535"},
      {"attribute from 7 is refused and stays 0",
       seq({field(7), retype("7")}),
       {true, true, true, true, true},
       "Attribute 7 refused: 0..5",
       13,
       17,
       "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeUsers({NewUser("Ann", 1111111, 10, kNormalUpdate, kNextYear),
               NewUser("Bob", 1222222, 50, kNormalUpdate, kNextYear),
               NewUser("Carl", 1333333, 100, kNormalUpdate, kit::TextToDate("01-02-1997")),
               NewUser("Cy", 1444444, 200, kRenewUser, kit::TextToDate("12-31-2999")),
               NewUser("Dora", 1555555, 10, kDeleteUser, kYesterday)});
    const auto checkMarks = [&] {
      // Runs after the form has closed and the list is back, when the marks can be read from the
      // rows.
      for (int row = 1; row <= 5; ++row) {
        EXPECT_EQ(MarkedSign(row), c.marked[static_cast<std::size_t>(row - 1)]) << NameOnRow(row);
      }
      console_.Key(key::kEsc);
    };
    std::vector<std::function<void()>> steps = {[&] {
      Keys({key::kF1});
      c.type(*this);
      Keys({key::kF10});
    }};
    if (!c.refusal.empty()) {
      // The form stays open to show the value given back.
      steps.push_back([&] {
        EXPECT_EQ(Status(), c.refusal);
        // The column in the case counts from 1 and the string from 0. Only as many characters as
        // the value has are compared, since fill characters follow it.
        EXPECT_EQ(console_.Row(c.refusedRow).substr(c.refusedColumn - 1, c.givenBack.size()),
                  c.givenBack);
        // The first F10 stopped at the refused field. This one finds the old value, which is in
        // range, and does the marking, so the refused number has no influence on the marks.
        Keys({key::kF10});
      });
    }
    steps.push_back(checkMarks);
    RunList(steps);
    UserFile.Close();
    // The next case inserts the same five names, which would be refused as duplicates in the file
    // of this one.
    std::filesystem::remove(kUserDatabaseName);
  }
}

TEST_F(GroupFormsTest, EscMarksNothingAndChangesNothing) {
  MakeNumberedUsers(3);
  const auto before = testing::ReadBytes(kUserDatabaseName);
  for (int form : {key::kF1, key::kF2}) {
    RunList({[&] {
               // Plus and then minus leave no user marked, so a mark found after the form can only
               // come from the form.
               console_.Key('+');
               console_.Key('-');
               Keys({form});
               // Changes a field before Esc, to show that leaving the form drops what was typed as
               // well as the action.
               console_.Type("1");
               console_.Key(key::kEsc);
             },
             [&] {
               for (int row = 1; row <= 3; ++row) EXPECT_FALSE(MarkedSign(row));
               console_.Key(key::kEsc);
             }});
  }
  EXPECT_EQ(testing::ReadBytes(kUserDatabaseName), before);
}

TEST_F(GroupFormsTest, UpdateFieldsChangesOnlyWhatWasTypedOnTheMarkedUsers) {
  struct Case {
    const char* what;
    std::function<void(GroupFormsTest&)> type;
    // Applied to a copy of the stored records to get the expected file; it must set the same
    // fields that the typed keys set.
    std::function<void(UserRecord&)> change;  // what a marked record gets
  };
  const Case cases[] = {
      {"attribute 3 only",
       [](GroupFormsTest& t) {
         // The form's fields are the date, the security and the attribute, so two Downs reach the
         // attribute. The two fields passed over stay empty and must not change.
         t.Keys({key::kDown, key::kDown});
         t.console_.Type("3");
       },
       [](UserRecord& r) { r.SetAttribute(kRenewUser); }},
      {"security 100 and a date",
       [](GroupFormsTest& t) {
         t.TypeDate("31121998");
         t.Keys({key::kDown});
         t.console_.Type("100");
       },
       [](UserRecord& r) {
         r.SetSecurity(100);
         r.SetSubDate(kit::TextToDate("12-31-1998"));
       }},
      {"nothing typed", [](GroupFormsTest&) {}, [](UserRecord&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeUsers({NewUser("Ann", 1111111, 10, kNormalUpdate, kNextYear),
               NewUser("Bob", 1222222, 20, kDoNotUpdate, kYesterday),
               NewUser("Carl", 1333333, 30, kDeleteUser, kToday),
               NewUser("Dora", 1444444, 40, kNormalUpdate, 0)});
    auto expected = StoredRecords();
    // Records 1 and 3 are Bob and Dora, the two marked by the keys below.
    for (int n : {1, 3}) c.change(expected[static_cast<std::size_t>(n)]);
    RunList({[&] {
               // Down and Ins mark Bob, two more Downs and Ins mark Dora, and the light stays on
               // her while F2 opens the form.
               Keys({key::kDown, key::kIns, key::kDown, key::kDown, key::kIns, key::kF2});
               c.type(*this);
               Keys({key::kF10});
             },
             [&] {
               EXPECT_EQ(LitName(), "Dora");
               EXPECT_TRUE(MarkedSign(2));  // the marks stay
               EXPECT_TRUE(MarkedSign(4));
               console_.Key(key::kEsc);
             }});
    // Unlike the save of a single user, the group update leaves LastUpdate alone; the records
    // compared here would show a stamped date.
    EXPECT_EQ(StoredRecords(), expected);  // LastUpdate and keys included
    EXPECT_FALSE(testing::Exists(kDeleteTempName));
    UserFile.Close();
    std::filesystem::remove(kUserDatabaseName);
  }
}

TEST_F(GroupFormsTest, UpdateFieldsRefusesASecurityAbove65535) {
  MakeUsers({NewUser("Ann"), NewUser("Bob")});
  const auto before = testing::ReadBytes(kUserDatabaseName);
  RunList({[&] {
             console_.Key('+');
             Keys({key::kF2, key::kDown});
             // Cut to 16 bits, 99999 would become 99999 - 65536 = 34463 and be stored for both
             // users. The value has to be refused as typed.
             console_.Type("99999");
             Keys({key::kF10});
           },
           [&] {
             EXPECT_EQ(Status(), "Security 99999 refused: 0..65535");
             Keys({key::kF10});  // the field is empty again: nothing to change
           },
           [&] { console_.Key(key::kEsc); }});
  // Both users were marked and F10 was pressed twice, so an unchanged file means that the refused
  // value reached neither of them.
  EXPECT_EQ(testing::ReadBytes(kUserDatabaseName), before);
}

// A failure anywhere in a group update leaves the database as it was, whole.
TEST_F(GroupFormsTest, UpdateThatFailsLeavesEveryUserAsHeWas) {
  MakeNumberedUsers(5);
  const auto before = testing::ReadBytes(kUserDatabaseName);
  bool failed = false;
  try {
    RunList({[&] {
      console_.Key('+');
      Keys({key::kF2, key::kDown});
      console_.Type("100");
      Keys({key::kF10});
      // Armed last in the step. The list handles the queued keys after the step returns, so the
      // count starts with the file operations they cause and not with those that opened the list.
      platform::FailFileOperationAfter(4);  // after the first block of the copy
    }});
  } catch (const platform::IoError& e) {
    failed = true;
    EXPECT_EQ(e.Code(), platform::kDiskWriteError);
  }
  // Disarmed before the comparison, as reading the file back could otherwise fail in place of the
  // update.
  platform::FailFileOperationAfter(0);
  EXPECT_TRUE(failed);
  EXPECT_EQ(testing::ReadBytes(kUserDatabaseName), before);
}

}  // namespace
}  // namespace manager
