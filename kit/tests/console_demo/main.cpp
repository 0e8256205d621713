// A small program for the end-to-end test of the terminal console (and for
// a person who wants to see it): a desktop, a box with a shadow, a menu,
// AskYesNo, a two-field form and a screen that shows the DOS codes of keys.

#include <cstdio>
#include <string>

#include "kit/forms.h"
#include "kit/menus.h"
#include "kit/screen.h"
#include "platform/console.h"

namespace {

using kit::Fg;
using kit::FgReset;

constexpr int kResultRow = 22;
constexpr int kHintRow = 24;

// Sets the full window first so that `row` counts from the top of the screen, and the attribute
// before ClrEol so that the cleared cells take its background. Empty text just blanks the row. The
// window and attribute stay changed for the caller.
void ShowLine(int row, const std::string& text, std::uint8_t attr) {
  platform::Window(1, 1, 80, 25);
  platform::SetTextAttr(attr);
  platform::GotoXY(1, row);
  platform::ClrEol();
  kit::WriteColorText(text);
}

void DrawDesktop() {
  platform::Window(1, 1, 80, 25);
  platform::SetTextAttr(0x17);
  kit::FillRow(1, 80, 1, ' ');
  kit::WriteColorTextAt(2, 1, Fg(14) + "TAVO console demo" + FgReset() + " - arrows, Enter, Esc");
  for (int y = 2; y <= 25; ++y) kit::FillRow(1, 80, y, 177);
  // Drawn after the shading, which would otherwise cover the box and its shadow.
  kit::DrawBox({.left = 10,
                .top = 4,
                .right = 70,
                .bottom = 18,
                .look = {.frame = kit::color::kWhite, .fill = kit::color::kBlue, .shadow = true}});
  kit::WriteColorTextAt(36, 4, "\xB4 Menu \xC3");
  platform::SetTextAttr(0x1F);
  const char* items[] = {"Edit the form", "Ask a question", "Show keys", "Exit"};
  // Item i goes on row 6 + i, so these rows, 6 to 9, must match the menu areas that main adds.
  for (int i = 0; i < 4; ++i) {
    platform::GotoXY(14, 6 + i);
    platform::Write(items[i]);
  }
}

// F10 sets `done`, which RunForm reads after FormRun to tell that ending from Esc.
struct DemoForm : kit::Form {
  void OnEnterField() override { ShowLine(kHintRow, Current()->field.hint, 0x30); }
  void OnFunctionKey() override {
    if (kit::LastExitKey == platform::key::kF10) done = true;
  }
};

void RunForm() {
  DemoForm form;
  kit::FormInit(form);
  form.exitKeys.set(platform::key::kF10);
  platform::Window(1, 1, 80, 25);
  platform::SetTextAttr(0x1F);
  platform::GotoXY(14, 12);
  platform::Write("Name:");
  platform::GotoXY(14, 13);
  platform::Write("Date:");
  kit::FormField name;
  name.column = 21;
  name.row = 12;
  name.maxLength = 20;
  // One cell more than maxLength, 20 + 1; the date's span is likewise its ten characters plus one.
  name.highlightSpan = 21;
  name.hint = "Name up to 20 characters, F10 saves";
  kit::FormAddField(name, form);
  kit::FormField date;
  date.text = "01-01-2000";
  date.column = 21;
  date.row = 13;
  date.dateFlag = 1;
  date.highlightSpan = 11;
  date.hint = "Date DD-MM-YYYY, F10 saves";
  kit::FormAddField(date, form);
  kit::FormRun(form);
  kit::FormField got;
  kit::FormGetField(1, got, form);
  std::string line = "Name: " + got.text;
  // `got` is reused, so the name must be in `line` before this call overwrites it.
  kit::FormGetField(2, got, form);
  line += "  Date: " + got.text + "  Ended by: " + (form.done ? "F10" : "Esc");
  ShowLine(kResultRow, line, 0x1E);
  ShowLine(kHintRow, "", 0x17);
}

void RunAsk() {
  const bool yes = kit::AskYesNo("Exit without save ?");
  ShowLine(kResultRow, std::string("Answer: ") + (yes ? "Yes" : "No"), 0x1E);
}

// Every key read, as DOS codes, until q.
void RunKeys() {
  ShowLine(kHintRow, "Press keys; q ends", 0x30);
  std::string seen;
  for (;;) {
    const int ch = platform::ReadKey();
    if (ch == 'q') break;
    // A 0 announces an extended key, whose second code is read at once: F1 shows as 0,59. A second
    // code of 113, the value of 'q', therefore doesn't end the loop.
    const std::string code =
        ch == 0 ? "0," + std::to_string(platform::ReadKey()) : std::to_string(ch);
    if (!seen.empty()) seen += ' ';
    seen += code;
    // Drops the oldest characters, so "Keys: " plus at most 70 takes 76 columns and fits the
    // 80-column row; the cut may fall inside a code.
    if (seen.size() > 70) seen.erase(0, seen.size() - 70);
    ShowLine(kResultRow, "Keys: " + seen, 0x1E);
  }
  ShowLine(kHintRow, "", 0x17);
}

}  // namespace

int main() {
  try {
    platform::StartConsole();
    DrawDesktop();
    kit::Menu menu;
    kit::MenuInit(menu);
    for (std::uint8_t row = 6; row <= 9; ++row) {
      kit::MenuAddItem({12, row, 40, 0x2F, 0x1F}, kit::kAutoNumber, menu);
    }
    for (;;) {
      kit::SetCursorShape(0, 0);
      platform::Window(1, 1, 80, 25);
      kit::MenuRun(menu);
      if (menu.escaped || menu.chosen == 4) break;
      if (menu.chosen == 1) RunForm();
      if (menu.chosen == 2) RunAsk();
      if (menu.chosen == 3) RunKeys();
    }
    kit::SetCursorShape(8, 9);
    platform::EndConsole(1);
    return 0;
  } catch (const platform::NeedsTerminal& e) {
    // Leaves the console first so that the message prints on the ordinary terminal.
    platform::EndConsole();
    (void)std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
