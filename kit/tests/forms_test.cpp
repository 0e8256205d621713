/*
 * Drives the field editors EditText and EditDate and the form loop FormRun with keys queued on a
 * scripted console, then checks the returned text, the result code, the screen cells and the
 * globals. Keys must be queued before the call, because the editors read them as they run and a
 * read past the last key throws ScriptedKeysExhausted. Some tests use that throw to see the screen
 * in the middle of an edit. EditorTest holds the console and gives back the globals it changes;
 * FormTest adds a three-field form whose hooks write a log, so one string shows the order of
 * calls.
 */
#include "kit/forms.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "kit/screen.h"
#include "kit/text_dates.h"
#include "platform/console.h"

namespace kit {
namespace {

using platform::ScriptedConsole;
namespace key = platform::key;

// A key the user presses: a character, or an extended code.
struct K {
  // The code goes to the console through Key or Extended depending on the flag below, so the same
  // number can stand for a character or for a special key.
  int ch;
  bool extended = false;
};
K X(int code) {
  return {code, true};
}
// EditDate starts after the date and knows no Home: eight Lefts reach its start.
#define TO_START                                                                            \
  X(key::kLeft), X(key::kLeft), X(key::kLeft), X(key::kLeft), X(key::kLeft), X(key::kLeft), \
      X(key::kLeft), X(key::kLeft)

// Starts each test with known global settings. The member initialisers copy the globals when the
// fixture is constructed, which is before SetUp changes them, so TearDown can put back what was
// there earlier.
struct EditorTest : ::testing::Test {
  ScriptedConsole console;
  CharSet savedInput = InputChars, savedExit = ExitKeys;
  bool savedEuropean = EuropeanDates;
  void SetUp() override {
    InputChars = CharRange(32, 255);
    ExitKeys.reset();
    // Tests compare cells with this attribute, for example the filler cells of a field, so it must
    // be set before anything is drawn.
    platform::SetTextAttr(0x20);
  }
  void TearDown() override {
    InputChars = savedInput;
    ExitKeys = savedExit;
    EuropeanDates = savedEuropean;
  }
  // Only queues the keys; nothing is handled until an editor or a form reads them. Several calls
  // in a row append to the same queue.
  void Press(std::initializer_list<K> keys) {
    for (const K& k : keys) {
      if (k.extended) {
        console.Extended(k.ch);
      } else {
        console.Key(k.ch);
      }
    }
  }
  EditResult Edit(std::string& text, int width, std::initializer_list<K> keys) {
    Press(keys);
    // Columns count from 1 while string positions count from 0, so a field at column 10 is found
    // at substr(9, ...) of row 3.
    platform::GotoXY(10, 3);
    const EditResult r = EditText(text, width);
    // An editor that stopped before the intended last key would leave keys behind, and these would
    // then be read by the next edit on the same console.
    EXPECT_EQ(console.KeysLeft(), 0u);
    return r;
  }
  EditResult Date(std::string& text, std::initializer_list<K> keys) {
    Press(keys);
    platform::GotoXY(10, 3);
    const EditResult r = EditDate(text);
    EXPECT_EQ(console.KeysLeft(), 0u);
    return r;
  }
};

// Each case edits a copy of its text, ending with Enter. In "width limit" the text "abc" has room
// for one more character at width 4, so 'd' goes in while 'e' and 'f' are dropped.
TEST_F(EditorTest, EditTextKeyByKey) {
  const struct {
    const char* name;
    std::string text;
    int width;
    std::vector<K> keys;
    std::string result;
  } cases[] = {
      {"typing appends", "ab", 5, {{'c'}, {'d'}}, "abcd"},
      {"width limit", "abc", 4, {{'d'}, {'e'}, {'f'}}, "abcd"},
      {"insert after Home", "bc", 5, {X(key::kHome), {'a'}}, "abc"},
      {"insert after Left", "ac", 5, {X(key::kLeft), {'b'}}, "abc"},
      {"Right stops at the end", "ab", 5, {X(key::kRight), {'c'}}, "abc"},
      {"Left stops at the start", "b", 5, {X(key::kLeft), X(key::kLeft), {'a'}}, "ab"},
      {"Backspace deletes left", "abc", 5, {{key::kBackspace}}, "ab"},
      {"Backspace at the first cell", "abc", 5, {X(key::kHome), {key::kBackspace}}, "abc"},
      {"Del deletes at the cursor", "abc", 5, {X(key::kHome), X(key::kDel)}, "bc"},
      {"Del after the last character", "abc", 5, {X(key::kDel)}, "abc"},
      {"End after Home", "ab", 5, {X(key::kHome), X(key::kEnd), {'c'}}, "abc"},
      {"characters outside InputChars", "a", 5, {{1}, {31}}, "a"},
      {"function key not in ExitKeys ignored", "a", 5, {X(key::kF2), {'b'}}, "ab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = c.text;
    // The case keeps its keys in a vector, while Press takes an initializer list, so they are
    // queued one at a time.
    for (const K& k : c.keys) Press({k});
    Press({{key::kEnter}});
    platform::GotoXY(10, 3);
    EXPECT_EQ(EditText(text, c.width), kEditEnter);
    EXPECT_EQ(text, c.result);
  }
}

TEST_F(EditorTest, EditTextEndingKeys) {
  // F10 must be in ExitKeys to end the edit; a function key outside the set is skipped, as the F2
  // case of the previous test shows.
  ExitKeys.set(key::kF10);
  const struct {
    K key;
    EditResult result;
  } cases[] = {{{key::kEsc}, kEditAbandon}, {X(key::kUp), kEditPrevious},
               {{key::kTab}, kEditNext},    {X(key::kDown), kEditNext},
               {{key::kEnter}, kEditEnter}, {X(key::kF10), kEditFunction}};
  for (const auto& c : cases) {
    std::string text = "x";
    // Cleared for each case so that the check below can tell an ending that sets LastExitKey, the
    // function key, from the others, which must leave it at 0.
    LastExitKey = 0;
    EXPECT_EQ(Edit(text, 5, {{'y'}, c.key}), c.result);
    EXPECT_EQ(text, "xy") << "changes stay, also on Esc";
    EXPECT_EQ(LastExitKey, c.result == kEditFunction ? key::kF10 : 0);
  }
}

// Stops the edit by running out of keys, since a finished edit has already blanked its filler.
TEST_F(EditorTest, EditTextPaintsTheFieldThenBlanksIt) {
  std::string text = "ab";
  Press({{'c'}});
  platform::GotoXY(10, 3);
  EXPECT_THROW(EditText(text, 4), platform::ScriptedKeysExhausted);
  // The width is 4 but five cells are painted: three letters and two fillers in columns 10 to 14,
  // then an untouched blank in column 15. The extra cell gives the cursor a place after a full
  // field.
  EXPECT_EQ(console.Row(3).substr(9, 6), "abc\xB0\xB0 ");
  EXPECT_EQ(console.Attr(14, 3), 0x20);
  // Start column 10 plus three characters.
  EXPECT_EQ(platform::WhereX(), 13);

  text = "ab";
  EXPECT_EQ(Edit(text, 4, {{key::kEnter}}), kEditEnter);
  EXPECT_EQ(console.Row(3).substr(9, 6), "ab    ");
}

// Digits overwrite in place and the dashes are stepped over, so the cursor has eight digit
// positions. Six Backspaces from the end reach the first digit of the second pair, where '0' and
// '3' turn 01-01-2000 into 01-03-2000. A pair that is too high brings back the starting date, but
// only the upper limits 31 and 12 matter: 31-02 and 00-00 both pass.
TEST_F(EditorTest, EditDateKeyByKey) {
  const struct {
    const char* name;
    bool european;
    std::string text;
    std::vector<K> keys;
    std::string result;
  } cases[] = {
      {"eight digits, ninth ignored",
       false,
       "01-01-2000",
       {TO_START, {'1'}, {'2'}, {'3'}, {'1'}, {'1'}, {'9'}, {'9'}, {'9'}, {'5'}},
       "12-31-1999"},
      {"Backspace moves back over the dash without erasing",
       true,
       "01-01-2000",
       {{key::kBackspace},
        {key::kBackspace},
        {key::kBackspace},
        {key::kBackspace},
        {key::kBackspace},
        {key::kBackspace},
        {'0'},
        {'3'}},
       "01-03-2000"},
      {"Right skips the dash",
       true,
       "01-01-2000",
       {TO_START, X(key::kRight), X(key::kRight), {'0'}, {'5'}},
       "01-05-2000"},
      {"letters ignored, H after an arrow too",
       true,
       "01-01-2000",
       {X(key::kLeft), {'a'}, {'H'}, X(key::kHome), {'7'}},
       "01-01-2007"},
      {"European day 32 restores", true, "01-01-2000", {TO_START, {'3'}, {'2'}}, "01-01-2000"},
      {"European month 13 restores",
       true,
       "01-01-2000",
       {TO_START, X(key::kRight), X(key::kRight), {'1'}, {'3'}},
       "01-01-2000"},
      {"European 31-02 passes",
       true,
       "01-01-2001",
       {TO_START, {'3'}, {'1'}, {'0'}, {'2'}},
       "31-02-2001"},
      {"USA month 13 restores", false, "01-01-2000", {TO_START, {'1'}, {'3'}}, "01-01-2000"},
      {"USA day 31 passes",
       false,
       "01-01-2000",
       {TO_START, {'0'}, {'1'}, {'3'}, {'1'}},
       "01-31-2000"},
      {"zero day and month pass",
       true,
       "01-01-2000",
       {TO_START, {'0'}, {'0'}, {'0'}, {'0'}},
       "00-00-2000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Decides which pair is the day. The digits 1 and 3 at the start are refused as a month in USA
    // order, though they would be a valid day in European order.
    EuropeanDates = c.european;
    std::string text = c.text;
    for (const K& k : c.keys) Press({k});
    Press({{key::kEnter}});
    platform::GotoXY(10, 3);
    // Enter is reported even when the typed date was refused and the old one restored, so a caller
    // can't learn of the refusal from the result.
    EXPECT_EQ(EditDate(text), kEditEnter);
    EXPECT_EQ(text, c.result);
    EXPECT_EQ(console.KeysLeft(), 0u);
  }
}

TEST_F(EditorTest, EditDateEndingKeysAndScreen) {
  ExitKeys.set(key::kF2);
  const struct {
    K key;
    EditResult result;
  } cases[] = {{{key::kEsc}, kEditAbandon}, {X(key::kUp), kEditPrevious},
               {{key::kTab}, kEditNext},    {X(key::kDown), kEditNext},
               {{key::kEnter}, kEditEnter}, {X(key::kF2), kEditFunction}};
  for (const auto& c : cases) {
    std::string text = "12-31-1999";
    // F3 is not in ExitKeys and must be skipped; the edit has to end on the key after it.
    EXPECT_EQ(Date(text, {X(key::kF3), c.key}), c.result);
  }
  // F2 comes last in the table, so its code is what remains after the loop.
  EXPECT_EQ(LastExitKey, key::kF2);
  EXPECT_EQ(console.Row(3).substr(9, 11), "12-31-1999 ");
}

// The two digits fill the first pair and the cursor jumps the dash at once: from column 10 over
// '1', '2' and '-' to column 13. The missing ending key leaves that state on the screen.
TEST_F(EditorTest, EditDateTypedDigitsShowWithTheirDashes) {
  std::string text = "00-00-0000";
  Press({TO_START, {'1'}, {'2'}});
  platform::GotoXY(10, 3);
  EXPECT_THROW(EditDate(text), platform::ScriptedKeysExhausted);
  EXPECT_EQ(console.Row(3).substr(9, 4), "12-0");
  EXPECT_EQ(platform::WhereX(), 13) << "cursor past the dash";
}

// A form of three fields on rows 2, 3, 4 recording the hook calls.
// A hook named in `failIn` throws, as a hook whose file fails does.
struct RecordingForm : Form {
  // Each hook that succeeds adds one token: "e1 " for entering field 1, "l1 " for leaving it, "F68
  // " for a function key with code 68. A hook that throws adds none, because FailIf runs first.
  std::string log;
  // Counts down on each function key and ends the form on reaching 0. It is not reset by a run, so
  // a second FormRun on the same form needs it set again.
  int stopAfterFunctionKeys = 1;
  std::string failIn;
  void OnFunctionKey() override {
    FailIf("function");
    log += "F" + std::to_string(LastExitKey) + " ";
    if (--stopAfterFunctionKeys == 0) done = true;
  }
  void OnEnterField() override {
    FailIf("enter field " + Number());
    log += "e" + Number() + " ";
  }
  void OnLeaveField() override {
    FailIf("leave field " + Number());
    log += "l" + Number() + " ";
  }
  // Gives "0" when the form has no current field, so the hooks can be logged on an empty form
  // without following a null pointer.
  std::string Number() { return std::to_string(Current() ? Current()->number : 0); }
  void OnEnterKey() override {
    FailIf("enter key");
    log += "enter ";
  }
  void FailIf(const std::string& hook) {
    if (hook == failIn) throw std::runtime_error("failed in " + hook);
  }
};

// Builds fields numbered 1 to 3 with the texts v1 to v3 on rows 2 to 4, so field n sits on row n +
// 1.
struct FormTest : EditorTest {
  RecordingForm form;
  void SetUp() override {
    EditorTest::SetUp();
    // Differs from the form's own attribute 0x20, so a test can tell cells given back to the
    // surrounding colour from cells still in the form's colour.
    platform::SetTextAttr(0x17);
    FormInit(form);
    form.exitKeys.set(key::kF10);
    for (std::uint8_t row = 2; row <= 4; ++row) {
      FormField f;
      f.text = "v" + std::to_string(row - 1);
      f.column = 5;
      f.row = row;
      f.maxLength = 6;
      // From column 5 a span of 7 covers columns 5 to 11, one cell more than maxLength, which
      // matches the extra cell the text editor paints.
      f.highlightSpan = 7;
      FormAddField(f, form);
    }
  }
  std::string Text(int number) {
    FormField f;
    // Fails the test if the number is unknown; otherwise f has been filled from the form's field.
    EXPECT_TRUE(FormGetField(number, f, form));
    return f.text;
  }
};

// Up on the first field and Down on the last do not move, yet the field is left and entered again.
// That is why the log has e1 l1 twice at the start and e3 l3 twice at the end, and why 'c' and 'd'
// both land in field 3.
TEST_F(FormTest, MovesBetweenFieldsAndStopsAtTheEnds) {
  Press({X(key::kUp),
         {'a'},
         X(key::kDown),
         {'b'},
         {key::kTab},
         {'c'},
         X(key::kDown),
         {'d'},
         X(key::kF10)});
  FormRun(form);
  EXPECT_EQ(Text(1), "v1a");
  EXPECT_EQ(Text(2), "v2b");
  EXPECT_EQ(Text(3), "v3cd");
  EXPECT_EQ(form.log, "e1 l1 e1 l1 e2 l2 e3 l3 e3 l3 F68 ");
  EXPECT_EQ(form.Current()->number, 3);
  // The fields left by moving got the attribute of before over their span.
  EXPECT_EQ(console.Attr(5, 2), 0x17);
  EXPECT_EQ(console.Attr(11, 2), 0x17);
  // Column 12 is the first one past the span and must keep the screen's starting attribute.
  EXPECT_EQ(console.Attr(12, 2), 0x07);
  // The field that was current keeps the form's attribute.
  EXPECT_EQ(console.Attr(5, 4), 0x20);
  EXPECT_EQ(console.CursorStart(), 0x20) << "cursor hidden after the edit";
  EXPECT_EQ(platform::TextAttr(), 0x17);
  EXPECT_TRUE(ExitKeys.none()) << "ExitKeys given back";
}

// With the hook off, Enter still closes the edit and opens the same field again, which shows as a
// second e1 l1. With it on, "enter" appears between the two visits.
TEST_F(FormTest, EnterCallsItsHookOnlyWhenOnAndNeverMoves) {
  Press({{key::kEnter}, X(key::kF10)});
  FormRun(form);
  EXPECT_EQ(form.log, "e1 l1 e1 l1 F68 ");
  form.log.clear();
  form.enterHookOn = true;
  // The first run brought the counter to 0. Without this, F10 would take it to -1 and the form
  // would not end there.
  form.stopAfterFunctionKeys = 1;
  Press({{key::kEnter}, X(key::kF10)});
  FormRun(form);
  EXPECT_EQ(form.log, "e1 l1 enter e1 l1 F68 ");
}

// Esc still runs the leave hook and keeps the typed 'x', but field 2 on row 3 stays in the form's
// attribute instead of getting the surrounding one back.
TEST_F(FormTest, EscEndsAtOnceWithoutRecolouring) {
  Press({X(key::kDown), {'x'}, {key::kEsc}});
  FormRun(form);
  EXPECT_EQ(Text(2), "v2x");
  EXPECT_EQ(form.log, "e1 l1 e2 l2 ");
  EXPECT_EQ(console.Attr(5, 3), 0x20);
}

TEST_F(FormTest, FieldCharactersAndDateFields) {
  FormField f;
  ASSERT_TRUE(FormGetField(1, f, form));
  f.allowed = CharsOf("0123456789");
  // Changing f alone has no effect on the form; the changed field has to be written back under its
  // number.
  FormSetField(1, f, form);
  FormField date;
  date.text = "01-02-2003";
  date.column = 5;
  date.row = 6;
  // Makes the form edit this field as a date, so Home is skipped and digits overwrite.
  date.dateFlag = 1;
  FormAddField(date, form);
  // The test types 15 as the first pair. In USA order that would be a month above 12 and the old
  // date would come back.
  EuropeanDates = true;
  // The third Down reaches the date field, the last one, and the fourth stays on it. Typing '1'
  // and '5' at its start then turns 01-02-2003 into 15-02-2003.
  Press({{'7'},
         {'x'},
         X(key::kDown),
         {'x'},
         X(key::kDown),
         X(key::kDown),
         X(key::kDown),
         TO_START,
         X(key::kHome),
         {'1'},
         {'5'},
         X(key::kF10)});
  FormRun(form);
  EXPECT_EQ(Text(1), "v17") << "only the field's own characters";
  EXPECT_EQ(Text(2), "v2x") << "InputChars given back after the field";
  EXPECT_EQ(Text(4), "15-02-2003");
  EXPECT_EQ(console.Row(6).substr(4, 11), "15-02-2003 ");
  EXPECT_EQ(InputChars, CharRange(32, 255));
}

// While the form runs, its own exit keys replace the global set: F5 is skipped although it was set
// outside, 'q' is typed, and F10 ends the form. Afterwards the outer set is back, with F5 and
// without F10.
TEST_F(FormTest, ExitKeysOfTheFormOnly) {
  ExitKeys.set(key::kF5);
  Press({X(key::kF5), {'q'}, X(key::kF10)});
  FormRun(form);
  EXPECT_EQ(Text(1), "v1q");
  EXPECT_TRUE(ExitKeys.test(key::kF5));
  EXPECT_FALSE(ExitKeys.test(key::kF10));
}

// However FormRun is left, the kit state it borrowed is given back.
TEST_F(FormTest, AFailureInsideTheFormGivesBackTheKitState) {
  const struct {
    const char* name;
    const char* failIn;
    std::vector<K> keys;
  } cases[] = {
      {"function key hook", "function", {X(key::kF10)}},
      {"enter-key hook", "enter key", {{'5'}, {key::kEnter}}},
      {"entering the second field", "enter field 2", {X(key::kDown)}},
      {"leaving the second field", "leave field 2", {X(key::kDown), {'7'}, X(key::kDown)}},
      {"keys run out in a field of its own characters", "", {X(key::kDown), {'7'}}},
  };
  FormField digits;
  ASSERT_TRUE(FormGetField(2, digits, form));
  // Gives field 2 its own characters, so InputChars differs from the outer set while that field is
  // being edited and there is something to restore when it fails.
  digits.allowed = CharsOf("0123456789");
  FormSetField(2, digits, form);
  form.enterHookOn = true;
  const CharSet onlyF5 = CharSet().set(key::kF5);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A failed run can leave field 2 current, and each key list is written for a start on field 1.
    form.current = form.fields.begin();
    form.failIn = c.failIn;
    // Differs from the range that SetUp installs, so falling back to that range instead of
    // restoring the borrowed value would be noticed.
    InputChars = CharRange(32, 126);
    ExitKeys = onlyF5;
    platform::SetTextAttr(0x17);
    for (const K& k : c.keys) {
      if (k.extended) {
        console.Extended(k.ch);
      } else {
        console.Key(k.ch);
      }
    }
    // The exception must reach the caller as well; the cleanup may not swallow it. The last case
    // fails through the console's key read rather than through a hook.
    EXPECT_ANY_THROW(FormRun(form));
    EXPECT_EQ(InputChars, CharRange(32, 126));
    EXPECT_EQ(ExitKeys, onlyF5);
    EXPECT_EQ(platform::TextAttr(), 0x17);
  }
}

TEST_F(FormTest, FieldListOperations) {
  FormField f;
  f.text = "untouched";
  EXPECT_FALSE(FormGetField(9, f, form));
  EXPECT_EQ(f.text, "untouched");
  // Writing to an unknown number neither adds a field nor fails.
  FormSetField(9, f, form);
  EXPECT_EQ(form.fields.size(), 3u);

  form.current = std::prev(form.fields.end());
  FormRemoveLastField(form);
  EXPECT_EQ(form.Current()->number, 2) << "the previous field becomes current";
  FormRemoveLastField(form);
  FormRemoveLastField(form);
  EXPECT_EQ(form.Current(), nullptr);
  // Removing from an already empty list must do nothing.
  FormRemoveLastField(form);
  FormClear(form);

  FormField longOne;
  longOne.text = std::string(80, 'a');
  longOne.hint = std::string(50, 'h');
  FormAddField(longOne, form);
  // Numbering starts again from 1 once the list has been emptied.
  EXPECT_EQ(form.Current()->number, 1);
  ASSERT_TRUE(FormGetField(1, f, form));
  // Longer strings are cut when the field is added: 80 characters of text to 70 and 50 of hint to
  // 40.
  EXPECT_EQ(f.text.size(), 70u);
  EXPECT_EQ(f.hint.size(), 40u);
}

TEST_F(FormTest, FormInitAndEmptyForm) {
  FormClear(form);
  form.attribute = 0x4F;
  form.enterHookOn = true;
  FormInit(form);
  EXPECT_EQ(form.attribute, 0x20);
  EXPECT_TRUE(form.exitKeys.none());
  EXPECT_FALSE(form.enterHookOn);
  // No key is queued, so this also shows that an empty form returns without reading one. The enter
  // hook runs once and no leave hook follows.
  FormRun(form);
  EXPECT_EQ(form.log, "e0 ") << "hook sees no field";
}

}  // namespace
}  // namespace kit
