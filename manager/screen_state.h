#pragma once
// Kit state that a screen changes and must give back on every way out,
// an exception included: the window with the attribute, and the editors'
// character and exit-key sets.

#include "kit/forms.h"
#include "kit/screen.h"

namespace manager {

class KeepWindow {
 public:
  KeepWindow() { kit::SaveWindow(saved_); }
  ~KeepWindow() { kit::RestoreWindow(saved_); }
  KeepWindow(const KeepWindow&) = delete;
  KeepWindow& operator=(const KeepWindow&) = delete;

 private:
  kit::WindowState saved_;
};

class KeepEditSets {
 public:
  KeepEditSets() : inputChars_(kit::InputChars), exitKeys_(kit::ExitKeys) {}
  ~KeepEditSets() {
    kit::InputChars = inputChars_;
    kit::ExitKeys = exitKeys_;
  }
  KeepEditSets(const KeepEditSets&) = delete;
  KeepEditSets& operator=(const KeepEditSets&) = delete;

 private:
  kit::CharSet inputChars_;
  kit::CharSet exitKeys_;
};

// The screen as it was, put back when the scope ends.
class KeepScreen {
 public:
  KeepScreen() { kit::SaveScreen(saved_); }
  ~KeepScreen() { kit::RestoreScreen(saved_); }
  KeepScreen(const KeepScreen&) = delete;
  KeepScreen& operator=(const KeepScreen&) = delete;

 private:
  kit::ScreenBuffer saved_;
};

}  // namespace manager
