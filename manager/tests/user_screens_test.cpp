// The user information screen and the add-user screen, driven key by key,
// checked on the screen and in USERS.TDB.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "kit/keys.h"
#include "kit/text_dates.h"
#include "manager/add_user_screen.h"
#include "manager/desktop.h"
#include "manager/manager_state.h"
#include "manager/passwords_report.h"
#include "manager/site_passwords.h"
#include "manager/user_information_screen.h"
#include "manager/user_rules.h"
#include "manager_fixture.h"
#include "screens_fixture.h"
#include "test-support/golden_screen.h"

namespace manager {

using formats::UserRecord;

namespace {

namespace fs = std::filesystem;
using platform::key::kBackspace;
using platform::key::kDown;
using platform::key::kEnter;
using platform::key::kEsc;
using platform::key::kF10;
using platform::key::kF2;
using platform::key::kF3;
using platform::key::kF4;
using platform::key::kF5;
using platform::key::kTab;

// The user added further down must carry kToday as his last update, so these tests need the
// fixture's clock to stand on that day. TextToDate reads the month first while the letters print
// the day first: kToday, given as 07-04-1996, comes out in a letter as 04-07-1996.
const kit::PackedDate kToday = kit::TextToDate("07-04-1996");
const kit::PackedDate kYesterday = kit::TextToDate("07-03-1996");
const kit::PackedDate kNextYear = kit::TextToDate("07-04-1997");

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Keys queued before Open are used up first; atWait runs when the screen wants a key and the queue
// is empty. A test therefore either queues the whole session and passes NoQuestion, or queues the
// way to the point it wants to look at, checks the screen in the callback and queues the keys that
// lead out.
class UserInformationTest : public testing::ScreensTest {
 protected:
  // Opens the record at `n` of a database of Abe, the record and Zed.
  void Open(const UserRecord& record, const std::function<void()>& atWait = {}) {
    // The record under test lies between two neighbours that must stay, so its index is 1 for Open
    // and Stored alike. Key 1345678 and its like are ordinary users' keys; a leading 2, as in
    // 2345678, is the mark of a site operator.
    MakeDatabase({testing::StoredRecord("Abe", 1111111, 5, 1, kNextYear), record,
                  testing::StoredRecord("Zed", 1999999, 5, 1, kNextYear)});
    // The screen gets the member and not a local copy, so a test can compare what the caller holds
    // after a save with what is in the file.
    shown_ = ReadRecord(1);
    Run([&] { UserInformationScreen(shown_); }, atWait);
  }
  // Reads the file afresh on each call. at() throws when the database has shrunk below two
  // records, where an index would read past the end.
  UserRecord Stored() const { return StoredRecords().at(1); }
  // Fails the test if the screen asks "Exit without save ?".
  std::function<void()> NoQuestion() {
    // Any wait on an empty queue fails the test, not just the question, so the keys queued before
    // Open must reach all the way to the Esc that leaves the form.
    return [this] { ADD_FAILURE() << "waits for a key:\n" << console_.Screen(); };
  }
  // Answers the question, which must be on the screen.
  std::function<void()> AnswerQuestion(bool yes) {
    // `yes` is captured by value because the closure runs after AnswerQuestion has returned. The
    // bar starts on Yes: Enter alone accepts, one Down before it chooses No.
    return [this, yes] {
      EXPECT_TRUE(Contains(console_.Row(6), "Exit without save ?")) << console_.Screen();
      if (!yes) console_.Extended(kDown);
      console_.Key(kEnter);
    };
  }
  UserRecord shown_;
};

// The boundary is the day itself: a subscription that ends today still runs, one that ended
// yesterday is marked.
TEST_F(UserInformationTest, ExpiredOnlyAfterTheSubscriptionsLastDay) {
  const struct {
    kit::PackedDate subDate;
    bool expired;
  } cases[] = {{kToday, false}, {kYesterday, true}};
  for (const auto& c : cases) {
    Open(testing::StoredRecord("Ann", 1234567, 10, 1, c.subDate), [&] {
      EXPECT_EQ(console_.Row(18).substr(37, 7) == "EXPIRED", c.expired);
      // Attr takes the column before the row. Both ends of the line must have the warning colour,
      // so colouring the word alone would not do.
      EXPECT_EQ(console_.Attr(19, 18) == 0x4A && console_.Attr(66, 18) == 0x4A, c.expired);
      console_.Key(kEsc);
    });
  }
}

// A second F10 works on the record the first one wrote. Were the tag or the mark added blindly,
// the name would become "Ann%12%%12%" and the key 3345678; both must come out as they went in.
TEST_F(UserInformationTest, SiteOperatorShownWithoutTagAndSavedBackOnceAfterTwoF10) {
  console_.Extended(kF10);
  console_.Key(' ');  // "Record was updated"
  console_.Extended(kF10);
  console_.Key(' ');
  Open(testing::StoredRecord("Ann%12%", 2345678, 10, 1, kNextYear), [&] {
    // The frame pieces on either side prove that the title is the bare name; the next check rules
    // out a percent sign anywhere else in the row.
    EXPECT_TRUE(Contains(console_.Row(6), "\xB4 Ann \xC3")) << console_.Row(6);
    EXPECT_FALSE(Contains(console_.Row(6), "%"));
    EXPECT_EQ(console_.Row(5).substr(50, 17), " System Operator ");
    EXPECT_EQ(console_.Attr(51, 5), 0x1F);
    EXPECT_EQ(console_.Row(17).substr(18, 10), "Site #: 12");
    console_.Key(kEsc);
  });
  const UserRecord stored = Stored();
  EXPECT_EQ(stored.Name(), "Ann%12%");
  EXPECT_EQ(stored.DecodedKey(), 2345678);
  EXPECT_EQ(stored.LastUpdate(), StartDate);
  // A save also updates the record the caller passed in, with the new last update, so the caller
  // need not read the file again.
  EXPECT_EQ(shown_, stored);
}

// With no site number typed, F3 starts at site 0 and the name gets "%0%". The mark adds a million
// to the key, 1345678 to 2345678, and leaves the other six digits as they were.
TEST_F(UserInformationTest, SysopOnThenSaveGivesSiteZeroAndTheMark) {
  for (int k : {kF3, kF10}) console_.Extended(k);
  console_.Key(' ');
  console_.Key(kEsc);
  Open(testing::StoredRecord("Bob", 1345678, 10, 1, kNextYear), NoQuestion());
  EXPECT_EQ(Stored().Name(), "Bob%0%");
  EXPECT_EQ(Stored().DecodedKey(), 2345678);
}

// F10 writes the key by the same rule as the group update; a site operator
// keeps update action 1 to 3 here (see AnOperatorWithAnotherUpdateActionIsRefused).
TEST_F(UserInformationTest, SaveDropsAStaleSysopMarkOfAnOrdinaryUser) {
  // Each case has its record, the action to type and the key expected after the save. Screen and
  // group update are held to one table, so a change to the rule has to be made for both.
  for (const testing::MarkRuleCase& c : testing::MarkRuleCases()) {
    SCOPED_TRACE(c.what);
    // The form refuses to save these combinations, so no key could be compared; the refusal has a
    // test of its own.
    if (formats::ReadSiteOperator(c.stored).siteOperator && !OperatorActionAllowed(c.attribute)) {
      continue;
    }
    // From the first field, one Tab leads to the update action, two to Security and three to the
    // site number. The tests below count their Tabs by this order, so a field put in between would
    // send their digits to the wrong place.
    console_.Key(kTab);
    console_.Key(kBackspace);
    console_.Type(std::to_string(c.attribute));
    console_.Extended(kF10);
    console_.Key(' ');  // "Record was updated"
    console_.Key(kEsc);
    Open(c.stored, NoQuestion());
    EXPECT_EQ(Stored().DecodedKey(), c.key);
    EXPECT_EQ(Stored().Attribute(), c.attribute);
    EXPECT_EQ(Stored().Name(), c.stored.Name());
  }
}

// The question depends on whether the form differs from the record, not on whether something was
// pressed: the second F3 brings back the old values, and Esc leaves at once with the record
// untouched.
TEST_F(UserInformationTest, SysopOnAndOffLeavesWithoutTheQuestion) {
  for (int k : {kF3, kF3}) console_.Extended(k);
  console_.Key(kEsc);
  const UserRecord record = testing::StoredRecord("Bob", 1345678, 10, 1, kNextYear);
  Open(record, NoQuestion());
  EXPECT_EQ(Stored(), record);
  // The first F3 puts the 17 characters of " System Operator " here, and the second has to blank
  // them all.
  EXPECT_EQ(console_.Row(5).substr(50, 17), std::string(17, ' '));
}

TEST_F(UserInformationTest, ChangedSecurityAsksAndNoReturnsToTheForm) {
  console_.Key(kTab);
  console_.Key(kTab);
  // Typing adds to the number already there, so the 5 turns Security 10 into 105, which is enough
  // to make the form differ.
  console_.Type("5");
  console_.Key(kEsc);
  const UserRecord record = testing::StoredRecord("Bob", 1345678, 10, 1, kNextYear);
  bool asked = false;
  // The callback runs twice. At the first question it queues Down and Enter for No, then Esc,
  // which must raise the question again, for No has kept the changed form. The second time Yes
  // leaves it and nothing is written.
  Open(record, [&] {
    if (!asked) {
      asked = true;
      AnswerQuestion(false)();
      console_.Key(kEsc);  // back in the form: leave again
      return;
    }
    AnswerQuestion(true)();
  });
  EXPECT_EQ(Stored(), record);
}

// After a save, Esc no longer asks: the 7 typed later is dropped without a question, and the file
// keeps the 105 that F10 wrote.
TEST_F(UserInformationTest, F10ThenAChangeThenEscWritesTheValuesOfTheF10) {
  console_.Key(kTab);
  console_.Key(kTab);
  console_.Type("5");  // 105
  console_.Extended(kF10);
  console_.Key(' ');
  console_.Type("7");  // 1057, not saved
  console_.Key(kEsc);
  Open(testing::StoredRecord("Bob", 1345678, 10, 1, kYesterday), NoQuestion());
  EXPECT_EQ(Stored().Security(), 105);
  EXPECT_EQ(Stored().LastUpdate(), StartDate);
}

TEST_F(UserInformationTest, SecurityBeyondSixteenBitsIsRefused) {
  console_.Key(kTab);
  console_.Key(kTab);
  // Two Backspaces clear both digits of 10; otherwise the new digits would be added behind them.
  for (int i = 0; i < 2; ++i) console_.Key(kBackspace);
  console_.Type("99999");
  console_.Extended(kF10);  // leaves the field with the value: refused, nothing saved
  Open(testing::StoredRecord("Bob", 1345678, 10, 1, kNextYear), [&] {
    EXPECT_EQ(console_.Row(25).substr(20, 34), "Security 99999 refused: 0..65535  ");
    // The refused number is gone from the field as well: the old 10 is back, followed by four
    // filler characters over the rest of the six cells.
    EXPECT_EQ(console_.Row(15).substr(28, 6), "10\xB0\xB0\xB0\xB0");
    console_.Key(kEsc);
  });
  EXPECT_EQ(Stored().Security(), 10);
  // The last update is still the one the record was made with, which shows that F10 wrote nothing
  // at all, not merely the old Security.
  EXPECT_EQ(Stored().LastUpdate(), 8911010);
}

TEST_F(UserInformationTest, NameWithoutRoomForTheTagIsRefused) {
  // A stored name holds at most 35 characters, tag included. 33 and the three of "%0%" make 36, so
  // F3 itself is refused and the form stays unchanged, which is why Esc leaves without a question.
  const std::string name33(33, 'a');
  console_.Extended(kF3);
  Open(testing::StoredRecord(name33, 1345678, 10, 1, kNextYear), [&] {
    EXPECT_EQ(console_.Row(25).substr(20, 48), "Name too long for the site tag %0%; not changed ");
    EXPECT_FALSE(Contains(console_.Row(5), "System Operator"));
    console_.Key(kEsc);
  });
  EXPECT_EQ(Stored().Name(), name33);

  // Room for "%0%" but not for "%123%".
  const std::string name31(31, 'b');
  // 31 and 3 make 34, so F3 is taken; with "%123%" it is 31 and 5, again 36. Here the refusal
  // comes at F10, once the site number is known.
  const UserRecord record = testing::StoredRecord(name31, 1345678, 10, 1, kNextYear);
  console_.Extended(kF3);
  for (int i = 0; i < 3; ++i) console_.Key(kTab);
  console_.Key(kBackspace);
  console_.Type("123");
  console_.Extended(kF10);
  Open(record, [&] {
    // Two waits are expected. The first is the form with the refusal on row 25, which the Esc
    // below leaves; as F3 and the number have changed the form, the question follows and is
    // answered Yes.
    if (Contains(console_.Row(6), "Exit without save ?")) {
      AnswerQuestion(true)();
      return;
    }
    EXPECT_EQ(console_.Row(25).substr(20, 36), "Name too long for the site tag %123%");
    console_.Key(kEsc);
  });
  EXPECT_EQ(Stored(), record);
}

// The rule of the verbs: a site operator keeps update action 1 to 3, or the
// record would carry his mark and his tag as an ordinary user's name.
TEST_F(UserInformationTest, AnOperatorWithAnotherUpdateActionIsRefused) {
  const UserRecord record = testing::StoredRecord("Bob", 1345678, 10, 1, kNextYear);
  // F3 is allowed because the record has action 1. The action becomes 5 afterwards, so it is the
  // save that has to check the two together.
  console_.Extended(kF3);
  console_.Key(kTab);
  console_.Key(kBackspace);
  console_.Type("5");
  console_.Extended(kF10);
  Open(record, [&] {
    if (Contains(console_.Row(6), "Exit without save ?")) {
      AnswerQuestion(true)();
      return;
    }
    // Just the first 50 characters are compared; the message goes on past them.
    EXPECT_EQ(console_.Row(25).substr(20, 50),
              "a site operator's update action is 1..3, not 5; no");
    console_.Key(kEsc);
  });
  EXPECT_EQ(Stored(), record);
}

TEST_F(UserInformationTest, MarkedKeyWithAnIncompleteTagKeepsItsPasswords) {
  // The mark without a whole tag: shown as an ordinary user; F3 must not mark
  // the key a second time.
  console_.Extended(kF3);
  // The save replaces the broken "%7" with a whole "%0%". The key must stay 2345678: a second mark
  // would make it 3345678, and the passwords derived from it would change.
  console_.Extended(kF10);
  console_.Key(' ');
  console_.Key(kEsc);
  Open(testing::StoredRecord("Bob%7", 2345678, 10, 1, kNextYear), NoQuestion());
  EXPECT_EQ(Stored().Name(), "Bob%0%");
  EXPECT_EQ(Stored().DecodedKey(), 2345678);
}

TEST_F(UserInformationTest, NameOfPercentsAndDigitsNeverCrashes) {
  // Full length, with percent signs in runs and digits between them, so that each search for a tag
  // meets pairs that look like one. The test lays down no resulting name, just that the database
  // keeps its three records and the name still fits.
  const std::string name = "%1%%%2%3%%%%45%%%%%%%%%6%%%%%%%%%%%";
  ASSERT_EQ(name.size(), 35u);
  for (int k : {kF3, kF3, kF10}) console_.Extended(k);
  console_.Key(' ');
  console_.Key(kEsc);
  Open(testing::StoredRecord(name, 2345678, 10, 1, kNextYear), NoQuestion());
  EXPECT_EQ(StoredRecords().size(), 3u);
  EXPECT_LE(Stored().Name().size(), 35u);
}

TEST_F(UserInformationTest, AttributeListAndEnterElsewhere) {
  console_.Key(kTab);
  console_.Key(kTab);
  console_.Key(kEnter);  // in Security: nothing
  console_.Extended(platform::key::kUp);
  console_.Key(kEnter);  // in Attribute: the list, on "Normal update"
  bool listed = false;
  Open(testing::StoredRecord("Bob", 1345678, 10, 1, kNextYear), [&] {
    // Should the screen wait once more after the list, the question is the one thing accepted
    // there.
    if (listed) {
      AnswerQuestion(true)();
      return;
    }
    listed = true;
    // The bar fills the whole width of the list: one blank, the 13 characters of the text and 15
    // blanks make the 29 cells compared.
    EXPECT_EQ(console_.Row(13).substr(26, 29),
              std::string(1, ' ') + "Normal update" + std::string(15, ' '));
    EXPECT_EQ(console_.Attr(30, 13), 0x70);
    EXPECT_EQ(console_.Row(14).substr(27, 24), "Registered normal update");
    EXPECT_EQ(console_.Attr(28, 14), 0x58);
    console_.Extended(kDown);  // passes the two rows that are not offered
    console_.Key(kEnter);
    console_.Extended(kF10);
    console_.Key(' ');
    console_.Key(kEsc);
  });
  // One Down from action 1 has landed on 3; action 2 is shown in the list but cannot be chosen
  // here.
  EXPECT_EQ(Stored().Attribute(), 3);
}

TEST_F(UserInformationTest, F4ReportsWithoutTheTagAndNotForADeletedUser) {
  WriteSiteKeys();
  testsupport::WriteFileBytes(kReportTemplateName, "{NAME}\r\n");
  console_.Extended(kF4);
  console_.Key(' ');
  console_.Key(kEsc);
  Open(testing::StoredRecord("Ann%12%", 2345678, 10, 1, kNextYear), NoQuestion());
  EXPECT_EQ(testsupport::ReadFileBytes("ANN.TXT"), "Ann\r\n");

  // No key is queued to clear a message: for action 5, F4 must do nothing that waits, and Esc
  // follows directly.
  console_.Extended(kF4);
  console_.Key(kEsc);
  Open(testing::StoredRecord("Eve", 1345678, 10, 5, kNextYear), NoQuestion());
  EXPECT_FALSE(fs::exists("EVE.TXT"));
}

// A registered user (action 2 or 4) has the second key's password where the
// site has one, in the window (F5) and in the letter (F4) alike.
TEST_F(UserInformationTest, F5AndF4ShowTheRegisteredUsersPasswords) {
  std::string lines;
  // The exclusive or gives every site a second key that differs from its first, so a password made
  // with the wrong one shows up as a difference.
  auto second = [](int n) { return testing::TestSiteKey(n) ^ 0x13579B; };
  for (int n = 1; n <= 80; ++n) {
    // Odd sites get a line with two keys separated by a comma, even sites a line with one, so the
    // first two sites on the screen cover both cases.
    lines += "SITE" + std::to_string(n) + "=" + std::to_string(testing::TestSiteKey(n)) +
             (n % 2 == 1 ? "," + std::to_string(second(n)) : "") + "\n";
  }
  testsupport::WriteFileBytes("SITEKEYS.CFG", lines);
  ::chmod("SITEKEYS.CFG", 0600);
  testsupport::WriteFileBytes(kReportTemplateName, "{PASSWORDS}\r\n");
  for (std::uint8_t action = 1; action <= 4; ++action) {
    SCOPED_TRACE("action " + std::to_string(action));
    ForgetSiteKeys();
    const bool registered = action == 2 || action == 4;
    // Site 1 has a second key, site 2 none.
    const std::string site1 = kit::DerivePassword(
        1345678u + std::uint32_t(registered ? second(1) : testing::TestSiteKey(1)));
    const std::string site2 =
        kit::DerivePassword(1345678u + std::uint32_t(testing::TestSiteKey(2)));
    // The two columns as window and letter both print them: 5, 8 and 3 characters of layout and
    // two passwords of 7 make the 30 compared below.
    std::string row = "  1: ";
    row.append(site1).append("     2: ").append(site2).append("   ");
    console_.Extended(kF5);
    Open(testing::StoredRecord("Reg User", 1345678, 10, action, kNextYear), [&] {
      EXPECT_EQ(console_.Row(9).substr(3, 30), row);
      console_.Key(kEsc);
      console_.Extended(kF4);
      console_.Key(' ');
      console_.Key(kEsc);
    });
    // Characters 1 to 4 and 6 to 8 of "Reg User", without the blank and in capitals, give this
    // file name.
    const std::string letter = testsupport::ReadFileBytes("REGSER.TXT");
    EXPECT_EQ(letter.substr(0, 30), row);
  }
}

TEST_F(UserInformationTest, GoldenScreen) {
  Desktop();
  // Every date is fixed and the subscription ended the day before kToday, so the stored picture
  // includes the expired warning and does not change with the real date.
  Open(testing::StoredRecord("Ann%12%", 2345678, 100, 1, kYesterday, kit::TextToDate("01-15-2000")),
       [&] {
         EXPECT_GOLDEN_SCREEN("manager/tests/golden/user_information.screen");
         console_.Key(kEsc);
       });
}

// Enter in Attribute: the update actions over the screen, the bar on the
// record's own.
TEST_F(UserInformationTest, OptionsGoldenScreen) {
  Desktop();
  console_.Key(kTab);
  console_.Key(kEnter);
  bool listed = false;
  Open(testing::StoredRecord("Ann", 2345678, 100, 3, kNextYear, kit::TextToDate("01-15-2000")),
       [&] {
         // The first wait is the open list, where the picture is taken; one Esc closes the list
         // and one the form. A later wait just gets another Esc.
         if (listed) {
           console_.Key(kEsc);
           return;
         }
         listed = true;
         EXPECT_GOLDEN_SCREEN("manager/tests/golden/user_options.screen");
         console_.Key(kEsc);
         console_.Key(kEsc);
       });
}

class AddUserTest : public testing::ScreensTest {
 protected:
  void SetUp() override {
    // The base comes first because the steps below write into the directory it provides.
    ScreensTest::SetUp();
    WriteSiteKeys();
    const fs::path empty = directory_.path() / "nobin";
    fs::create_directories(empty);
    ::setenv("PATH", empty.c_str(), 1);  // no spooler
    testsupport::WriteFileBytes(kReportTemplateName, "{NAME}\r\n{SUBDATE}\r\n");
    // Two records to start with, so a test that expects an insert looks for three, and one that
    // expects a refusal for two.
    MakeDatabase({testing::StoredRecord("Abe", 1111111, 5, 1, kNextYear),
                  testing::StoredRecord("Zed", 1999999, 5, 1, kNextYear)});
  }
};

TEST_F(AddUserTest, CapitalisedInsertedInOrderThenRefusedAsDuplicate) {
  console_.Type("jon doe");
  console_.Extended(kF10);
  int waits = 0;
  // The switch numbers the waits in order: the insert question, the save notice, the letter
  // notice, the question again, the refusal. After the insert the form keeps its name, so the F10
  // queued in case 3 offers the same user a second time.
  Run(AddUserScreen, [&] {
    ++waits;
    const std::string screen = console_.Screen();
    switch (waits) {
      case 1:
        EXPECT_TRUE(Contains(console_.Row(6), "Insert the user Jon Doe ?")) << screen;
        console_.Key(kEnter);
        break;
      case 2:
        EXPECT_TRUE(Contains(screen, "Record was updated, Press Any Key...")) << screen;
        console_.Key(' ');
        break;
      case 3:
        EXPECT_TRUE(Contains(screen, "JONOE.TXT created")) << screen;
        console_.Key(' ');
        console_.Extended(kF10);
        break;
      case 4:
        console_.Key(kEnter);
        break;
      case 5:
        EXPECT_TRUE(Contains(screen, "Duplicate name, nothing to do")) << screen;
        console_.Key(' ');
        console_.Key(kEsc);
        break;
      default:
        ADD_FAILURE() << screen;
    }
  });
  const std::vector<UserRecord> records = StoredRecords();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1].Name(), "Jon Doe");
  const kit::UserKey key = records[1].DecodedKey();
  // The key is random, but an ordinary user's starts with 1. With no level chosen the subscription
  // ends on the day it starts.
  EXPECT_GE(key, 1000000);
  EXPECT_LE(key, 1999999);
  EXPECT_EQ(records[1].Attribute(), 1);
  EXPECT_EQ(records[1].SubDate(), StartDate);
  EXPECT_EQ(records[1].LastUpdate(), kToday);
  EXPECT_EQ(testsupport::ReadFileBytes("JONOE.TXT"), "Jon Doe\r\n04-07-1996\r\n");
}

TEST_F(AddUserTest, SiteOperatorWithALevel) {
  WriteSettings("LEVEL1=10,30\r\nLEVEL2=50,365\r\n");
  console_.Type("ann");
  console_.Extended(kF2);
  console_.Type("2");
  console_.Extended(kF10);  // the level
  console_.Extended(kF3);
  for (int i = 0; i < 3; ++i) console_.Key(kTab);
  console_.Key(kBackspace);
  console_.Type("12");
  console_.Extended(kF10);
  console_.Key(kEnter);  // Yes
  console_.Key(' ');     // updated
  console_.Key(' ');     // report
  console_.Key(kEsc);
  Run(AddUserScreen, [&] { ADD_FAILURE() << console_.Screen(); });
  const std::vector<UserRecord> records = StoredRecords();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1].Name(), "Ann%12%");
  EXPECT_EQ(records[1].Security(), 50);
  // Level 2 stands for security 50 and 365 days: from 07-04-1996 that leads to 07-04-1997, as
  // 1996's leap day is already past.
  EXPECT_EQ(records[1].SubDate(), kNextYear);
  EXPECT_EQ(records[1].DecodedKey() / 1000000, 2);
  EXPECT_EQ(testsupport::ReadFileBytes("ANN.TXT"), "Ann\r\n04-07-1997\r\n");
}

TEST_F(AddUserTest, NamelessUserIsNeverInsertedAlsoNotAsASiteOperator) {
  // As a site operator he would be stored as "%0%", which is not an empty string, so the check has
  // to look at the name without its tag.
  for (bool sysop : {false, true}) {
    if (sysop) console_.Extended(kF3);
    console_.Extended(kF10);
    console_.Key(kEnter);  // Yes
    console_.Key(kEsc);
    Run(AddUserScreen, [&] { ADD_FAILURE() << console_.Screen(); });
    EXPECT_EQ(StoredRecords().size(), 2u) << sysop;
  }
}

TEST_F(AddUserTest, SecurityBeyondSixteenBitsIsRefusedAndNotInserted) {
  console_.Type("Bob");
  console_.Key(kTab);
  console_.Key(kTab);
  console_.Key(kBackspace);
  console_.Type("70000");
  console_.Extended(kF10);
  Run(AddUserScreen, [&] {
    EXPECT_EQ(console_.Row(25).substr(20, 32), "Security 70000 refused: 0..65535");
    // The field falls back to the 0 of a new user, with the filler behind it.
    EXPECT_EQ(console_.Row(11).substr(25, 2), "0\xB0");
    console_.Key(kEsc);
  });
  EXPECT_EQ(StoredRecords().size(), 2u);
}

// Leaving the form also leaves the field, so the refusal is raised when no wait is left to show
// it. The second visit must open with the hint for the name on row 25 and not with that message.
TEST_F(AddUserTest, RefusalMadeOnTheWayOutDoesNotOutliveTheScreen) {
  console_.Key(kTab);
  console_.Key(kTab);
  console_.Key(kBackspace);
  console_.Type("70000");
  console_.Key(kEsc);  // leaves the field, and the screen, with the value refused
  Run(AddUserScreen);
  Run(AddUserScreen, [&] {
    EXPECT_EQ(console_.Row(25).substr(20, 24), "Name up to 25 characters");
    console_.Key(kEsc);
  });
}

TEST_F(AddUserTest, GoldenScreen) {
  Desktop();
  console_.Type("jon doe");
  console_.Key(kTab);
  console_.Extended(kF3);
  Run(AddUserScreen, [&] {
    EXPECT_GOLDEN_SCREEN("manager/tests/golden/add_user.screen");
    console_.Key(kEsc);
  });
}

}  // namespace
}  // namespace manager
