/*
 * Saves screen state in constructors and writes it back in destructors, so guards in one scope
 * restore in the reverse order of their making.
 */
#include "kit/state_guard.h"

#include "platform/console.h"

namespace kit {

AttributeGuard::AttributeGuard() : attribute_(platform::TextAttr()) {}
AttributeGuard::~AttributeGuard() {
  platform::SetTextAttr(attribute_);
}

WindowGuard::WindowGuard() {
  SaveWindow(state_);
}
WindowGuard::~WindowGuard() {
  RestoreWindow(state_);
}

CursorGuard::CursorGuard() {
  const platform::WindowCorners w = platform::CurrentWindow();
  x_ = w.left + platform::WhereX();
  y_ = w.top + platform::WhereY();
  GetCursorShape(shapeStart_, shapeEnd_);
}
CursorGuard::~CursorGuard() {
  SetCursorShape(shapeStart_, shapeEnd_);
  // The window may differ by now: x_ 14 with left 4 becomes column 10.
  const platform::WindowCorners w = platform::CurrentWindow();
  platform::GotoXY(x_ - w.left, y_ - w.top);
}

}  // namespace kit
