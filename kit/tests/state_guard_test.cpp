#include "kit/state_guard.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include "kit/colors.h"
#include "kit/forms.h"
#include "kit/screen.h"
#include "platform/console.h"

namespace kit {
namespace {

struct KitState {
  platform::WindowCorners window;
  std::uint8_t attribute;
  int x, y, cursorStart, cursorEnd;
  CharSet inputChars, exitKeys;
  ScreenBuffer screen;
};

// Only the cursor shape is read from `console`; the rest comes from the platform calls and the
// kit's globals, so the snapshot is of the moment of the call.
KitState Current(const platform::ScriptedConsole& console) {
  KitState state{platform::CurrentWindow(),
                 platform::TextAttr(),
                 platform::WhereX(),
                 platform::WhereY(),
                 console.CursorStart(),
                 console.CursorEnd(),
                 InputChars,
                 ExitKeys,
                 {}};
  SaveScreen(state.screen);
  return state;
}

void ExpectSame(const KitState& a, const KitState& b) {
  // EXPECT rather than ASSERT, so one run reports each field that differs instead of stopping at
  // the first.
  EXPECT_EQ(a.window.left, b.window.left);
  EXPECT_EQ(a.window.top, b.window.top);
  EXPECT_EQ(a.window.right, b.window.right);
  EXPECT_EQ(a.window.bottom, b.window.bottom);
  EXPECT_EQ(a.attribute, b.attribute);
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  EXPECT_EQ(a.cursorStart, b.cursorStart);
  EXPECT_EQ(a.cursorEnd, b.cursorEnd);
  EXPECT_EQ(a.inputChars, b.inputChars);
  EXPECT_EQ(a.exitKeys, b.exitKeys);
}

// A screen that takes the whole screen, new colours, a hidden cursor and key
// sets of its own, and then fails; on its way out it leaves `left` set as it
// promised its caller.
void FailingScreen(bool& left) {
  const CursorGuard cursor;
  const WindowGuard window;
  const InputCharsGuard inputChars;
  const ExitKeysGuard exitKeys;
  // Declared last and so destroyed first: `left` is set while the four guards above still hold
  // their saved state.
  const OnScopeEnd leave([&left] { left = true; });
  platform::Window(1, 1, 80, 25);
  platform::SetTextAttr(0x4F);
  platform::GotoXY(70, 24);
  SetCursorShape(0, 0);
  InputChars = CharsOf("yn");
  ExitKeys.set();
  throw std::runtime_error("the screen's file failed");
}

TEST(StateGuardTest, AScreenLeftByAnErrorGivesBackWhatItBorrowed) {
  platform::ScriptedConsole console;
  // The key sets are globals that outlive this test, so they are kept here and put back by hand at
  // its end.
  const CharSet input = InputChars, exit = ExitKeys;
  platform::Window(5, 6, 60, 20);
  platform::SetTextAttr(0x1E);
  // Counted from the window's corner, so the window has to be set first.
  platform::GotoXY(3, 4);
  SetCursorShape(1, 5);
  InputChars = CharRange(48, 57);
  ExitKeys.reset().set(platform::key::kF10);
  const KitState before = Current(console);

  bool left = false;
  EXPECT_THROW(FailingScreen(left), std::runtime_error);
  ExpectSame(Current(console), before);
  EXPECT_TRUE(left);

  InputChars = input;
  ExitKeys = exit;
}

// A box drawn over the caller's text, closed normally or by an error; the
// screen kept in the guard, or in `keep` where one is given.
void BoxOverTheText(bool fails, ScreenBuffer* keep) {
  std::optional<ScreenGuard> screen;
  if (keep != nullptr) {
    screen.emplace(*keep);
  } else {
    screen.emplace();
  }
  DrawBox({.left = 10,
           .top = 5,
           .right = 60,
           .bottom = 15,
           .look = {.frame = color::kWhite, .fill = color::kRed, .margin = true, .shadow = true}});
  if (fails) throw std::runtime_error("the box's key read failed");
}

TEST(StateGuardTest, ScreenGuardGivesThePictureBackWhenTheScreenCloses) {
  for (ScreenBuffer* keep : {static_cast<ScreenBuffer*>(nullptr), &OffScreen}) {
    SCOPED_TRACE(keep == nullptr ? "kept in the guard" : "kept in OffScreen");
    platform::ScriptedConsole console;
    platform::GotoXY(12, 10);
    platform::Write("the caller's text");
    ScreenBuffer before;
    SaveScreen(before);
    BoxOverTheText(false, keep);
    ScreenBuffer after;
    SaveScreen(after);
    EXPECT_EQ(after, before);

    // An error ends the run: the picture it stopped is the one left to show.
    EXPECT_THROW(BoxOverTheText(true, keep), std::runtime_error);
    SaveScreen(after);
    EXPECT_NE(after, before);
    EXPECT_EQ(console.Row(10).find("the caller's text"), std::string::npos) << console.Screen();
  }
}

// The screens that keep the screen in OffScreen, as the DOS ones did: what
// comes back is OffScreen as it stands when the scope ends.
TEST(StateGuardTest, ScreenGuardInOffScreenGivesBackWhatIsComposedThere) {
  platform::ScriptedConsole console;
  {
    const ScreenGuard screen(OffScreen);
    PutText(1, 1, "composed meanwhile");
    EXPECT_EQ(console.Row(1).find("composed meanwhile"), std::string::npos);
  }
  EXPECT_EQ(console.Row(1).find("composed meanwhile"), 0U) << console.Screen();
}

TEST(StateGuardTest, AttributeGuardLeavesTheWindowAndCursorAlone) {
  platform::ScriptedConsole console;
  platform::Window(5, 6, 60, 20);
  platform::SetTextAttr(0x1E);
  {
    // The inner block ends the guard's life before the checks that follow it.
    const AttributeGuard attribute;
    EXPECT_EQ(attribute.Saved(), 0x1E);
    platform::SetTextAttr(0x70);
    platform::GotoXY(10, 2);
  }
  EXPECT_EQ(platform::TextAttr(), 0x1E);
  EXPECT_EQ(platform::WhereX(), 10);
  EXPECT_EQ(platform::WhereY(), 2);
  // Window takes corners counted from 1 and CurrentWindow gives them counted from 0, so 5 reads
  // back as 4.
  EXPECT_EQ(platform::CurrentWindow().left, 4);
}

}  // namespace
}  // namespace kit
