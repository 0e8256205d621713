#pragma once
// Guards for the kit state a screen borrows: each saves its part when it is
// made and gives it back when its scope ends, however it ends (a run-time
// error from a hook, a key read that fails), so no screen leaves another's
// window, colours, cursor or key sets changed.

#include <cstdint>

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

}  // namespace kit
