// The settings editor driven as an operator drives it, checked by the bytes
// it leaves in PBTAVO.CFG and by what the screen shows.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "editor_fixture.h"
#include "kit/keys.h"

namespace settings::testing {
namespace {

using platform::key::kDown;
using platform::key::kF1;
using platform::key::kF2;
using platform::key::kUp;

// Field numbers (from 0, in the order Down reaches them) with an editable
// site number.
enum FieldIndex {
  // These values are passed straight to Down as the number of presses from the first field, so
  // their order has to follow the form.
  kLogPath,
  kDatabasePath,
  kBasicSecurity,
  // The cursor skips this field when it is not editable, and each later field is then one press
  // nearer than its number here.
  kSiteNumber,
  kScreenLength,
  kDateFormat,
  kLogLevel,
  kPending,
  kProtocol,
  kGroup,
  kLanguage,
};

using EditSettingsTest = EditorTest;

// Changes all eleven fields, the three flag rows and two attributes in one session, then compares
// the whole record, so a value written at a neighbour's offset shows as well.
TEST_F(EditSettingsTest, EveryFieldIsStoredAtItsOwnBytes) {
  WriteSettingsFile(SiteRecord());
  Retype("C:\\PB\\LOG");
  Down(1), Retype("X:\\TVO");
  Down(1), Retype("300");
  Down(1), Retype("45");
  Down(1), Retype("23");
  Down(1), Retype("1");
  Down(1), Retype("3");
  Down(1), Retype("-123456789");
  Down(1), Retype("x");
  Down(1), Retype("65534");
  Down(1), Retype("200");
  // Flags: A and C in the first row, Z in the second, 1 in the third.
  console.Extended(kF1);
  // Typing a letter toggles its flag. Byte 93 starts as 0x04, which is C, so "ac" sets A and
  // clears C and leaves 0x01.
  console.Type("ac");
  console.Extended(kDown);
  console.Type("z");
  console.Extended(kDown);
  console.Type("1");
  Esc();
  // Attributes: "Local Only" on, "Free Chat" off again.
  console.Extended(kF2);
  // Entry 23 is the last attribute, bit 0x80 of byte 110. Up then reaches entry 22, bit 0x40,
  // which SiteRecord has set and Enter clears.
  Down(23), Enter();
  console.Extended(kUp), Enter();
  Esc();
  // The Esc before this one closed the attributes window; this one leaves the form and brings up
  // the question.
  Esc();
  Yes();
  Run();

  Record expected = SiteRecord();
  PutText(expected, 8, "C:\\PB\\LOG");
  // This path is one character shorter than "D:\TAVO" and PutText clears nothing behind it, so the
  // old final O at byte 55 is expected to stay.
  PutText(expected, 48, "X:\\TVO");
  PutNumber(expected, 104, 300, 2);
  PutNumber(expected, 114, 45, 2);
  PutNumber(expected, 102, 23, 2);
  expected[111] = 1;
  PutNumber(expected, 88, 3, 2);
  PutNumber(expected, 0, -123456789, 4);
  expected[113] = 'X';
  PutNumber(expected, 106, 65534, 2);
  expected[112] = 200;
  expected[93] = 0x01;  // A set, C (already set) cleared
  expected[94] = 0x40;  // Z: bit 31 - 25
  expected[98] = 0x20;  // 1: bit 31 - 26
  expected[110] = 0x80;
  EXPECT_EQ(SettingsFileBytes(), Bytes(expected));
}

// `field` is the number of Down presses, and `stored` holds the bytes expected from `offset` on;
// the rest of the record must stay as SiteRecord made it.
struct StoreCase {
  const char* what;
  int field;
  const char* typed;
  std::size_t offset;
  std::vector<std::uint8_t> stored;
};

TEST_F(EditSettingsTest, TypedTextsAreStoredByTheFileRules) {
  // Numbers are stored low byte first: -5 in 16 bits is 0xFFFB and appears as FB FF, and the log
  // level's upper limit 32767 appears as FF 7F.
  const StoreCase cases[] = {
      {"security above 16 bits is limited", kBasicSecurity, "70000", 104, {0xFF, 0xFF}},
      {"empty number is 0", kBasicSecurity, "", 104, {0, 0}},
      {"site number 0 becomes 1", kSiteNumber, "0", 114, {1, 0}},
      {"site number 81 becomes 1", kSiteNumber, "81", 114, {1, 0}},
      {"site number 80 stays", kSiteNumber, "80", 114, {80, 0}},
      {"screen length limited", kScreenLength, "99999", 102, {0xFF, 0xFF}},
      {"log level limited", kLogLevel, "99999", 88, {0xFF, 0x7F}},
      {"negative log level", kLogLevel, "-5", 88, {0xFB, 0xFF}},
      {"a lone minus is no number", kLogLevel, "-", 88, {0, 0}},
      {"pending beyond 32 bits", kPending, "99999999999", 0, {0xFF, 0xFF, 0xFF, 0x7F}},
      {"pending beyond 32 bits below", kPending, "-9999999999", 0, {0, 0, 0, 0x80}},
      {"pending at the 32-bit edge", kPending, "-2147483648", 0, {0, 0, 0, 0x80}},
      {"protocol upper-cased", kProtocol, "x", 113, {'X'}},
      {"empty protocol is @", kProtocol, "", 113, {'@'}},
      {"group limited", kGroup, "65536", 106, {0xFF, 0xFF}},
      {"language limited", kLanguage, "300", 112, {0xFF}},
      {"language at its top", kLanguage, "255", 112, {0xFF}},
  };
  for (const StoreCase& c : cases) {
    SCOPED_TRACE(c.what);
    WriteSettingsFile(SiteRecord());
    Down(c.field);
    Retype(c.typed);
    Esc();
    // The question comes only after a change, so a new case must store something other than
    // SiteRecord's value; otherwise this Enter stays unread and Run reports it.
    Yes();
    Run();
    Record expected = SiteRecord();
    for (std::size_t i = 0; i < c.stored.size(); ++i) expected[c.offset + i] = c.stored[i];
    EXPECT_EQ(SettingsFileBytes(), Bytes(expected));
  }
}

// The typed path has 43 characters. A kept path of 39 and its length byte fill 40 bytes, 8 to 47
// for the first, so the second begins directly behind it at 48.
TEST_F(EditSettingsTest, PathsKeepThirtyNineCharacters) {
  WriteSettingsFile(SiteRecord());
  const std::string path = "C:\\" + std::string(40, 'P');
  Retype(path);
  Down(1), Retype(path);
  Esc();
  Yes();
  Run();
  Record expected = SiteRecord();
  PutText(expected, 8, path.substr(0, 39));
  PutText(expected, 48, path.substr(0, 39));
  EXPECT_EQ(SettingsFileBytes(), Bytes(expected));
}

// `column` and `row` count from 1, as on the console.
struct ShownCase {
  int field;
  const char* typed;
  int column, row;
  const char* shown;
};

TEST_F(EditSettingsTest, ANumberTooLargeForItsFieldIsShownAsItWillBeStored) {
  // The blanks belong to the check: 2147483647 is one digit shorter than the eleven typed, and
  // nothing of the longer text may remain behind it.
  const ShownCase cases[] = {
      {kBasicSecurity, "70000", 30, 10, "65535 "},
      {kLanguage, "300", 60, 19, "255 "},
      {kPending, "99999999999", 60, 16, "2147483647  "},
      {kLogLevel, "-9999", 30, 18, "-9999 "},  // fits: shown as typed
  };
  for (const ShownCase& c : cases) {
    SCOPED_TRACE(c.typed);
    WriteSettingsFile(SiteRecord());
    Down(c.field);
    Retype(c.typed);
    // The cursor leaves the field before the screen is looked at. Language is the last field, so
    // it is left upward.
    console.Extended(c.field == kLanguage ? kUp : kDown);
    RunUntilItWaits();
    // Row gives a string counted from 0, hence the column less one.
    EXPECT_EQ(console.Row(c.row).substr(c.column - 1, std::string(c.shown).size()), c.shown);
  }
}

TEST_F(EditSettingsTest, NothingChangedEndsWithoutAQuestion) {
  WriteSettingsFile(SiteRecord());
  Esc();  // a question would wait for a key that never comes
  // The fresh directory has no key table, so the line names SiteRecord's site 12.
  EXPECT_EQ(Run(),
            "SITEKEYS.CFG holds no key for site 12; PBTAVO will refuse to run until it does");
  EXPECT_EQ(SettingsFileBytes(), Bytes(SiteRecord()));
}

// The second Enter restores the loaded bytes, so leaving the form must end the session. A question
// would want a key that is not queued, and the run would throw.
TEST_F(EditSettingsTest, AnAttributeToggledTwiceAsksNothing) {
  WriteSettingsFile(SiteRecord());
  console.Extended(kF2);
  Down(4), Enter(), Enter();
  Esc();
  Esc();
  Run();
  EXPECT_EQ(SettingsFileBytes(), Bytes(SiteRecord()));
}

TEST_F(EditSettingsTest, NoLeavesTheFileAsItWas) {
  WriteSettingsFile(SiteRecord());
  Retype("C:\\ELSEWHERE");
  Esc();
  // The question opens on "Yes"; Down moves to the other answer.
  console.Extended(kDown), Enter();  // "No"
  Run();
  EXPECT_EQ(SettingsFileBytes(), Bytes(SiteRecord()));
}

// Runs the editor twice without a settings file, first refusing the save and then accepting it, to
// tell the values of a new file from those the form adds.
TEST_F(EditSettingsTest, ANewFileHasTheNewFileValuesAndAsksForItsSiteNumber) {
  kit::KitInit();
  Esc();  // nothing typed, yet site number 0 becomes 1
  // Answers "No". The file exists all the same, because loading creates it before the form opens.
  console.Extended(kDown), Enter();
  Run();
  const std::string bytes = SettingsFileBytes();
  ASSERT_EQ(bytes.size(), 135u);
  // The tag is length-prefixed: its length at byte 125, its text from 126.
  const std::size_t tagLength = std::uint8_t(bytes[125]);
  ASSERT_EQ(tagLength, kit::ProductTag.substr(0, 8).size());
  EXPECT_EQ(kit::UnscrambleText(bytes.substr(126, tagLength)),
            kit::UnscrambleText(kit::ProductTag));
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Skips the length byte and the tag, which were checked above. The site number at 114 is
    // expected to be 0 here, since the form's 1 was not saved.
    if (i >= 125 && i <= 125 + tagLength) continue;
    const char expected = i == 113 ? '@' : i == 134 ? 1 : 0;
    EXPECT_EQ(bytes[i], expected) << "offset " << i;
  }

  // The same start saved: only the site number differs.
  std::filesystem::remove("PBTAVO.CFG");
  Esc();
  Yes();
  Run();
  const std::string saved = SettingsFileBytes();
  ASSERT_EQ(saved.size(), 135u);
  // The length is given because the second byte is a NUL, which would otherwise end the string.
  EXPECT_EQ(saved.substr(114, 2), std::string("\x01\x00", 2));
  EXPECT_EQ(saved.substr(0, 114), bytes.substr(0, 114));
  EXPECT_EQ(saved[134], 1);
}

// Three sessions on a record whose site number is locked: one for the order of the fields, one for
// the date list, and one for leaving the form unchanged.
TEST_F(EditSettingsTest, WithoutAnEditableSiteNumberTheCursorNeverReachesIt) {
  Record r = SiteRecord(false);
  PutNumber(r, 114, 0, 2);  // kept, although outside 1..80
  WriteSettingsFile(r);
  Down(3);  // the fourth field is the screen length
  Retype("40");
  RunUntilItWaits();
  EXPECT_EQ(console.Row(12).substr(13, 15), "Site Number: 0 ");
  // The 0xB0 behind the number is the character that fills the unused part of the field, so no
  // third digit is left.
  EXPECT_EQ(console.Row(16).substr(29, 3), "40\xB0");
  EXPECT_EQ(console.Attr(30, 16), 0x20);

  // This is a new session and starts on the first field again, where Up stays. The previous one
  // ended waiting for a key, before anything was saved.
  console.Extended(kUp);
  Down(4);  // the fifth field: Enter opens the date format list
  Enter();
  RunUntilItWaits();
  EXPECT_EQ(console.Row(17).substr(31, 8), "MM/DD/YY");
  EXPECT_EQ(console.Row(19).substr(31, 8), "DD/MM/YY");
  EXPECT_EQ(console.Attr(31, 19), 0x70);  // the stored 2

  // Nothing typed and the site number not editable: no question at all.
  WriteSettingsFile(r);
  // The stored 0 is not turned into 1 as it would be for an editable number, so the record is
  // unchanged and no question comes.
  Esc();
  Run();
  EXPECT_EQ(SettingsFileBytes(), Bytes(r));
}

// `stored` is wide and signed to allow a log level of -1; `result` is the low byte expected in the
// file.
struct ListCase {
  const char* what;
  int field;
  std::int64_t stored;
  std::vector<int> keys;  // in the list; 0 then a code is an extended key
  int startRow;           // highlighted when the list opens
  std::uint8_t result;
};

// Each case runs three sessions: one to see where the list opens, one to see the number put into
// the form, and one to check the byte that is saved.
TEST_F(EditSettingsTest, PickListsStartOnTheStoredEntryAndPutTheChosenOneIntoTheField) {
  const ListCase cases[] = {
      {"log level 2, Esc", kLogLevel, 2, {27}, 19, 2},
      {"log level 2, Down Enter", kLogLevel, 2, {0, kDown, 13}, 19, 3},
      {"log level 9 starts on Friend", kLogLevel, 9, {13}, 17, 0},
      {"log level -1 starts on Friend", kLogLevel, -1, {27}, 17, 0},
      {"log level 3, Down wraps to Friend", kLogLevel, 3, {0, kDown, 13}, 20, 0},
      {"date format 1, Up Enter", kDateFormat, 1, {0, kUp, 13}, 18, 0},
      {"date format 0, Up wraps", kDateFormat, 0, {0, kUp, 13}, 17, 2},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.what);
    Record r = SiteRecord();
    if (c.field == kLogLevel) PutNumber(r, 88, c.stored, 2);
    if (c.field == kDateFormat) r[111] = std::uint8_t(c.stored);
    WriteSettingsFile(r);
    Down(c.field);
    Enter();
    RunUntilItWaits();
    for (int row = 17; row <= 20; ++row) {
      // The date list has three entries, in rows 17 to 19, so row 20 lies below it.
      const bool lastRowOfDates = c.field == kDateFormat && row == 20;
      if (lastRowOfDates) continue;
      // Checks both directions: the start row is highlighted and the other rows are not.
      EXPECT_EQ(console.Attr(31, row) == 0x70, row == c.startRow) << "row " << row;
    }

    WriteSettingsFile(r);
    Down(c.field);
    Enter();
    for (int k : c.keys) console.Key(k);
    // Back in the form on the same field, showing the entry's number.
    RunUntilItWaits();
    // The row of the field on the form, not of an entry in the list.
    const int row = c.field == kLogLevel ? 18 : 17;
    EXPECT_EQ(console.Row(row).substr(29, 2), std::to_string(c.result) + "\xB0");

    WriteSettingsFile(r);
    Down(c.field);
    Enter();
    for (int k : c.keys) console.Key(k);
    Esc();
    // Leaving the list with Esc also puts the highlighted entry into the field. A stored -1 opens
    // on entry 0 and comes back as 0, which is a change and brings the question; a stored 2 comes
    // back as 2 and does not.
    if (c.result != c.stored) Yes();
    Run();
    const std::string bytes = SettingsFileBytes();
    EXPECT_EQ(std::uint8_t(bytes[c.field == kLogLevel ? 88 : 111]), c.result);
  }
}

struct FlagCase {
  const char* what;
  int row;  // 0 Flags, 1 ExFlagsOn, 2 ExFlagsOff
  std::string typed;
  std::size_t offset;
  std::uint8_t byte;
  int cell;  // from 0, where the letter shows
};

// The rows number their bits differently. In Flags, cell n is bit n % 8 of byte 93 - n / 8, so I,
// cell 8, is bit 0 of byte 92. In the other two rows it is bit 31 - n of a number stored low byte
// first, so A is the top bit of byte 97 and 6, cell 31, the lowest bit of byte 98.
TEST_F(EditSettingsTest, AFlagKeepsItsLetterInEveryRowWhateverBitHoldsIt) {
  const FlagCase cases[] = {
      {"a in Flags", 0, "a", 93, 0x01, 0},  {"A in ExFlagsOn", 1, "A", 97, 0x80, 0},
      {"6 in Flags", 0, "6", 90, 0x80, 31}, {"6 in ExFlagsOff", 2, "6", 98, 0x01, 31},
      {"i in Flags", 0, "i", 92, 0x01, 8},
  };
  for (const FlagCase& c : cases) {
    SCOPED_TRACE(c.what);
    Record zero = SiteRecord();
    // Bytes 90 to 101 hold the three rows, four bytes each. Starting from zero, a single typed
    // letter leaves a single bit.
    for (std::size_t i = 90; i < 102; ++i) zero[i] = 0;
    WriteSettingsFile(zero);
    console.Extended(kF1);
    Down(c.row);
    console.Type(c.typed);
    RunUntilItWaits();
    EXPECT_EQ(console.Char(24 + c.cell, 9 + c.row), std::toupper(c.typed[0]));
    EXPECT_EQ(console.Attr(24 + c.cell, 9 + c.row), 0x0B);  // light cyan on black

    WriteSettingsFile(zero);
    console.Extended(kF1);
    Down(c.row);
    console.Type(c.typed);
    Esc();
    Esc();
    Yes();
    Run();
    Record expected = zero;
    expected[c.offset] = c.byte;
    EXPECT_EQ(SettingsFileBytes(), Bytes(expected));
  }
}

// With all flags clear at the start, a key wrongly taken for a flag or a row wrongly reached would
// leave an extra bit in the record.
TEST_F(EditSettingsTest, FlagRowsStopAtTheFirstAndTheLastAndIgnoreOtherKeys) {
  Record zero = SiteRecord();
  for (std::size_t i = 90; i < 102; ++i) zero[i] = 0;
  WriteSettingsFile(zero);
  console.Extended(kF1);
  console.Extended(kUp);  // stays on Flags
  console.Type("b0!7");   // b; the others name no flag
  console.Extended(platform::key::kRight);
  // Two presses would reach the last row; the other three must have no effect.
  Down(5);  // stops on ExFlagsOff
  console.Type("b");
  Esc();
  Esc();
  Yes();
  Run();
  Record expected = zero;
  expected[93] = 0x02;
  expected[101] = 0x40;  // B: bit 30 of ExFlagsOff
  EXPECT_EQ(SettingsFileBytes(), Bytes(expected));
}

// Entry n is bit n % 8 of byte 108 + n / 8, so entry 23 is 0x80 in byte 110. Forty presses must
// stop at that same entry.
TEST_F(EditSettingsTest, AttributesReachEveryEntryAndStopAtBothEnds) {
  const struct {
    int downs;
    std::size_t offset;
    std::uint8_t bit;
  } cases[] = {{0, 108, 0x01}, {7, 108, 0x80}, {8, 109, 0x01}, {23, 110, 0x80}, {40, 110, 0x80}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.downs);
    Record zero = SiteRecord();
    zero[108] = zero[109] = zero[110] = 0;
    WriteSettingsFile(zero);
    console.Extended(kF2);
    console.Extended(kUp);  // stays on the first
    Down(c.downs);
    Enter();
    Esc();
    Esc();
    Yes();
    Run();
    Record expected = zero;
    expected[c.offset] = c.bit;
    EXPECT_EQ(SettingsFileBytes(), Bytes(expected));
  }
}

TEST_F(EditSettingsTest, AToggledValueCoversTheLongerOneBeforeIt) {
  Record zero = SiteRecord();
  zero[108] = zero[109] = zero[110] = 0;
  WriteSettingsFile(zero);
  console.Extended(kF2);
  Enter();
  RunUntilItWaits();
  // The blank at the end covers the last letter of FALSE, which stood here before.
  EXPECT_EQ(console.Row(3).substr(35, 7), "= TRUE ");
  EXPECT_EQ(console.Attr(38, 3), 0x4F);  // the current entry on red
  // Column 42 is that blank, and it has to carry the highlight like the word itself.
  EXPECT_EQ(console.Attr(42, 3), 0x4F);
}

}  // namespace
}  // namespace settings::testing
