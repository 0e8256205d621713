#pragma once
// Guards for the kit state a screen borrows: each saves its part when it is
// made and gives it back when its scope ends, however it ends (a run-time
// error from a hook, a key read that fails), so no screen leaves another's
// window, colours, cursor or key sets changed. Every screen of every program
// takes these, and no other kind.

#include <cstdint>
#include <exception>
#include <utility>

#include "kit/forms.h"
#include "kit/screen.h"

namespace kit {

// The current attribute.
class AttributeGuard {
 public:
  AttributeGuard();
  ~AttributeGuard();
  AttributeGuard(const AttributeGuard&) = delete;
  AttributeGuard& operator=(const AttributeGuard&) = delete;
  std::uint8_t Saved() const { return attribute_; }

 private:
  std::uint8_t attribute_;
};

// The window and the attribute, as SaveWindow and RestoreWindow keep them;
// setting the window back puts the cursor at its top left.
class WindowGuard {
 public:
  WindowGuard();
  ~WindowGuard();
  WindowGuard(const WindowGuard&) = delete;
  WindowGuard& operator=(const WindowGuard&) = delete;

 private:
  WindowState state_;
};

// The cursor's place on the screen and its shape. Setting a window moves the
// cursor, so a CursorGuard is made before a WindowGuard of the same scope and
// outlives it. A place outside the window then current is not taken again.
class CursorGuard {
 public:
  CursorGuard();
  ~CursorGuard();
  CursorGuard(const CursorGuard&) = delete;
  CursorGuard& operator=(const CursorGuard&) = delete;

 private:
  int x_, y_;  // 1-based, on the whole screen
  int shapeStart_, shapeEnd_;
};

// A kit global such as InputChars or ExitKeys.
template <typename T>
class ValueGuard {
 public:
  explicit ValueGuard(T& variable) : variable_(variable), saved_(variable) {}
  ~ValueGuard() { variable_ = saved_; }
  ValueGuard(const ValueGuard&) = delete;
  ValueGuard& operator=(const ValueGuard&) = delete;
  const T& Saved() const { return saved_; }

 private:
  T& variable_;
  T saved_;
};

class InputCharsGuard : public ValueGuard<CharSet> {
 public:
  InputCharsGuard() : ValueGuard(InputChars) {}
};

class ExitKeysGuard : public ValueGuard<CharSet> {
 public:
  ExitKeysGuard() : ValueGuard(ExitKeys) {}
};

// The visible screen, characters and attributes, put back in one copy when
// the scope ends normally. An error that ends the scope ends the run as well:
// the picture it interrupted is left in video memory, the last thing the run
// showed, for a batch program's report and for the scripted tests.
//
// Given a buffer, the screen is kept there instead of in the guard: the DOS
// screens that keep it in OffScreen (the menus, the levels window, the
// compile box) pass it, and whatever is composed in OffScreen meanwhile is
// what comes back, as it came back there.
class ScreenGuard {
 public:
  ScreenGuard() : kept_(own_) { SaveScreen(kept_); }
  explicit ScreenGuard(ScreenBuffer& keep) : kept_(keep) { SaveScreen(kept_); }
  ~ScreenGuard() {
    if (std::uncaught_exceptions() == errorsInFlight_) RestoreScreen(kept_);
  }
  ScreenGuard(const ScreenGuard&) = delete;
  ScreenGuard& operator=(const ScreenGuard&) = delete;

 private:
  ScreenBuffer own_;  // before kept_, which may refer to it
  ScreenBuffer& kept_;
  int errorsInFlight_ = std::uncaught_exceptions();
};

// All that a dialog over another screen borrows: the window with the
// attribute, the picture under it and the editors' key sets.
class DialogGuard {
 public:
  DialogGuard() = default;

 private:
  WindowGuard window_;
  ScreenGuard screen_;
  InputCharsGuard inputChars_;
  ExitKeysGuard exitKeys_;
};

// For a screen that promises its caller a state of its own making rather
// than the one it found (the list's window after the user screen, say):
// `leave` runs when the scope ends, however it ends.
template <typename Leave>
class OnScopeEnd {
 public:
  explicit OnScopeEnd(Leave leave) : leave_(std::move(leave)) {}
  ~OnScopeEnd() { leave_(); }
  OnScopeEnd(const OnScopeEnd&) = delete;
  OnScopeEnd& operator=(const OnScopeEnd&) = delete;

 private:
  Leave leave_;
};

}  // namespace kit
