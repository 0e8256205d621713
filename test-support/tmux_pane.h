#pragma once
// A program in a terminal, for end-to-end tests: a private tmux server runs a
// shell script in a window of a given size, and the pane comes back as text
// or as cells with the DOS attribute of their colours.

#include <functional>
#include <string>
#include <vector>

#include "test-support/unusual_files.h"

namespace testsupport {

bool HaveTmux();

struct PaneCell {
  std::string glyph = " ";
  int fg = -1, bg = -1;  // terminal colour numbers, -1 the default
  bool bold = false, blink = false;
};

// The DOS attribute a cell shows: terminal colour numbers back to DOS ones,
// bold as bright on 8-colour terminals, defaults as light grey on black.
int DosAttribute(const PaneCell& cell);

// capture-pane -e output as rows of cells.
std::vector<std::vector<PaneCell>> ParsePaneCapture(const std::string& text);

class TmuxPane {
 public:
  TmuxPane();
  ~TmuxPane();
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  // Runs `script` with sh in a new window of the size.
  void Start(const std::string& script, int columns, int rows);

  std::string Tmux(const std::string& args) const;
  // The visible pane; with `history`, the lines scrolled off above it too.
  std::string Text(bool history = false) const;
  std::vector<std::vector<PaneCell>> Cells(bool history = false) const;
  std::string Format(const std::string& format) const;
  // Polls until the condition holds; false after `seconds`.
  bool WaitFor(const std::function<bool()>& condition, int seconds = 20) const;
  bool WaitForText(const std::string& text, int seconds = 20) const;
  // The process the script started (the only child of the pane's shell), or
  // 0 when there is none or several.
  int ProgramPid() const;

 private:
  std::string socket_, dir_;
};

}  // namespace testsupport
