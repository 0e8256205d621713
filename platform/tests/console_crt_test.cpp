/*
 * Checks the text-mode console by drawing through free functions such as Write, Window and GotoXY
 * and reading the resulting cells back from a ScriptedConsole. Those functions act on whichever
 * backend is current, and constructing a ScriptedConsole makes it that one, so the fixture only
 * has to hold it as a member. The last two tests start the headless backend instead, where reading
 * a key throws.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/console.h"

namespace platform {
namespace {

struct CrtTest : ::testing::Test {
  ScriptedConsole console;
};

TEST_F(CrtTest, StartsBlankInLightGreyWithTheWholeScreenAsWindow) {
  EXPECT_EQ(console.Row(1), std::string(80, ' '));
  EXPECT_EQ(console.Attr(80, 25), 7);
  EXPECT_EQ(CurrentWindow().right, 79);
  EXPECT_EQ(TextAttr(), 7);
}

TEST_F(CrtTest, WindowIsOneBasedAndRelativeForTheCursor) {
  Window(11, 6, 20, 8);
  EXPECT_EQ(CurrentWindow().left, 10);
  EXPECT_EQ(CurrentWindow().top, 5);
  EXPECT_EQ(WhereX(), 1);
  // Relative to the window's corner: column 10 + 3 = 13, row 5 + 2 = 7 on the screen.
  GotoXY(3, 2);
  Write("x");
  EXPECT_EQ(console.Char(13, 7), 'x');
  GotoXY(11, 1);  // outside the window: ignored
  EXPECT_EQ(WhereX(), 4);
  Window(0, 1, 80, 25);  // not a window on the screen: ignored
  Window(10, 1, 5, 25);
  EXPECT_EQ(CurrentWindow().left, 10);
}

TEST_F(CrtTest, WriteWrapsAndScrollsInsideTheWindowOnly) {
  Write(std::string(80, '#'));
  Window(1, 2, 3, 3);
  SetTextAttr(0x1E);
  // Three columns by two rows: "abc" and "def" fill the window, the wrap after "f" scrolls "abc"
  // away, and "gh" lands on the blank second row, leaving the cursor at column 3.
  Write("abcdefgh");
  EXPECT_EQ(console.Row(1), std::string(80, '#')) << "outside the window untouched";
  EXPECT_EQ(console.Row(2).substr(0, 4), "def ");
  EXPECT_EQ(console.Row(3).substr(0, 4), "gh  ");
  EXPECT_EQ(console.Attr(3, 3), 0x1E) << "the new line is blank in the current attribute";
  EXPECT_EQ(WhereX(), 3);
  EXPECT_EQ(WhereY(), 2);
}

TEST_F(CrtTest, ControlBytesActAsOnTheDosConsole) {
  // Backspace only moves the cursor, so "c" replaces "b"; after the carriage return "d" replaces
  // "a", and the bell takes no cell.
  Write("ab\bc\rd\x07");
  EXPECT_EQ(console.Row(1).substr(0, 3), "dc ");
  WriteLn("x");
  EXPECT_EQ(WhereY(), 2);
  EXPECT_EQ(WhereX(), 1);
  Write("\x01\x1b\x7f");
  EXPECT_EQ(console.RowUtf8(2).substr(0, 9), "\u263A\u2190\u2302");
}

TEST_F(CrtTest, AttributesFromColourNumbers) {
  SetTextAttr(0x17);
  TextColor(14);
  EXPECT_EQ(TextAttr(), 0x1E);
  // 20 is 16 + 4: colour 4 plus the blink bit 0x80, over the kept background 0x10, gives 0x94.
  TextColor(20);
  EXPECT_EQ(TextAttr(), 0x94) << "above 15 blinks";
  // Only the low three bits of a background count: 12 becomes 4, so 0x40 joins the kept blink bit
  // and colour 4.
  TextBackground(12);
  EXPECT_EQ(TextAttr(), 0xC4);
}

TEST_F(CrtTest, ClearsInTheCurrentAttribute) {
  Write("hello");
  Window(2, 1, 80, 25);
  SetTextAttr(0x30);
  // The window starts at screen column 2, so this is screen column 4, the second "l" of "hello".
  GotoXY(3, 1);
  ClrEol();
  EXPECT_EQ(console.Row(1).substr(0, 6), "hel   ");
  EXPECT_EQ(console.Attr(4, 1), 0x30);
  EXPECT_EQ(console.Attr(3, 1), 7);
  ClrScr();
  EXPECT_EQ(console.Char(1, 1), 'h');
  EXPECT_EQ(console.Attr(80, 25), 0x30);
}

TEST_F(CrtTest, KeysComeFromTheQueueAndRunningOutFails) {
  console.Type("a");
  console.Extended(key::kF10);
  // An extended key takes two reads: a 0, then its code.
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_EQ(ReadKey(), key::kF10);
  EXPECT_FALSE(KeyPressed());
  EXPECT_THROW(ReadKey(), ScriptedKeysExhausted);
  EXPECT_GE(console.Presents(), 3) << "the screen is shown before each key read";
}

TEST_F(CrtTest, DelaysAreRecordedNotSlept) {
  Delay(250);
  Delay(5);
  EXPECT_EQ(console.Delays(), (std::vector<int>{250, 5}));
}

TEST_F(CrtTest, ScreenAsTextTrimsBlanksAndEmptyRows) {
  GotoXY(1, 2);
  Write("\xC9\xCD\xBB  ");
  EXPECT_EQ(ScreenAsText(), "\n\u2554\u2550\u2557\n");
  EXPECT_EQ(console.Screen().substr(0, 11), "\n\u2554\u2550\u2557\n");
  EXPECT_EQ(console.Row(2).size(), 80u);
}

// A line the screen wrapped at column 80 is one line of text again (a path
// in cron mail, cut mid-word on the screen), through a scroll too; a line
// that ends at column 80 by itself, and a narrow window's wrap, stay apart.
TEST_F(CrtTest, ScreenAsTextKeepsAWrappedLineWhole) {
  // 94 characters, so column 80 falls inside "PBTAVO.CFG" and "CFG is missing" wraps to the next
  // row.
  const std::string path = "ERROR: " + std::string(60, 'p') + "/site/PBTAVO.CFG is missing";
  const std::string spaced = std::string(79, 'a') + " word";
  struct Case {
    std::string what;
    void (*draw)(const std::string& path, const std::string& spaced);
    std::string text;
  };
  const Case cases[] = {
      {"cut mid-word", [](const std::string& p, const std::string&) { WriteLn(p); }, path + "\n"},
      {"cut at a blank", [](const std::string&, const std::string& sp) { WriteLn(sp); },
       spaced + "\n"},
      {"exactly 80 then a line end",
       [](const std::string&, const std::string&) {
         Write(std::string(80, 'b'));
         WriteLn("c");
       },
       std::string(80, 'b') + "c\n"},
      {"in a narrow window",
       [](const std::string&, const std::string&) {
         Window(1, 1, 40, 25);
         WriteLn(std::string(45, 'n'));
       },
       std::string(40, 'n') + "\n" + std::string(5, 'n') + "\n"},
      {"scrolled up",
       [](const std::string& p, const std::string&) {
         GotoXY(1, 24);
         // The path fills rows 24 and 25 and its line end scrolls once; the line end after "after"
         // scrolls again. The path then starts on row 22, below 21 empty rows.
         WriteLn(p);
         WriteLn("after");
       },
       std::string(21, '\n') + path + "\nafter\n"},
      {"rewritten row",
       [](const std::string& p, const std::string&) {
         WriteLn(p);
         GotoXY(1, 1);
         // Clearing the first row must also end its link to the next, or "short" would be joined
         // to the wrapped remainder.
         ClrEol();
         Write("short");
       },
       "short\n" + path.substr(80) + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new console per case gives a blank screen and the full window again, which the 40-column
    // case would otherwise leave narrowed.
    ScriptedConsole fresh;
    c.draw(path, spaced);
    EXPECT_EQ(ScreenAsText(), c.text);
  }
}

// The final screen is a batch run's report: one that did not all arrive is
// told, with the system's reason.
TEST_F(CrtTest, FinalScreenSaysWhetherItWasWritten) {
  Write("Done!");
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(PrintFinalScreen(file));
  std::rewind(file);
  char text[16] = {};
  EXPECT_EQ(std::fread(text, 1, sizeof text - 1, file), 6u);
  EXPECT_EQ(std::string(text), "Done!\n");
  (void)std::fclose(file);

  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  // Six bytes fit in the stdio buffer, so the device's refusal shows only if the function flushes
  // before returning, and errno has to survive until the caller reads it.
  EXPECT_FALSE(PrintFinalScreen(full));
  EXPECT_EQ(errno, ENOSPC);
  (void)std::fclose(full);
}

TEST(HeadlessConsoleTest, KeyReadsNeedATerminal) {
  StartHeadlessConsole();
  EXPECT_FALSE(KeyPressed());
  EXPECT_THROW(ReadKey(), NeedsTerminal);
}

TEST(ScriptedConsoleTest, PutsThePreviousBackendBack) {
  StartHeadlessConsole();
  {
    ScriptedConsole console;
    console.Key('k');
    EXPECT_EQ(ReadKey(), 'k');
  }
  EXPECT_THROW(ReadKey(), NeedsTerminal);
}

}  // namespace
}  // namespace platform
