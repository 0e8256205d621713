/*
 * Edits single lines of text and dates, and runs a form by editing one field after another.
 * FormRun hands the current field to EditField, which picks EditText or EditDate; both read keys
 * until EndingKey gives a result other than 0. FormRun turns that result into a move, a hook call
 * or the end of the run. The editors take their rules from the globals InputChars and ExitKeys, so
 * FormRun sets these from the form and its fields and holds guards for them. A hook that wants to
 * know which key ended the field reads LastExitKey.
 */
#include "kit/forms.h"

#include <iterator>

#include "kit/glyphs.h"
#include "kit/screen.h"
#include "kit/state_guard.h"
#include "kit/text_dates.h"
#include "platform/console.h"

namespace kit {
namespace {

constexpr std::uint8_t kFieldBackground = glyph::kLightShade;
constexpr std::size_t kFieldTextMax = 70;
constexpr std::size_t kHintMax = 40;
constexpr std::size_t kDateLength = 10;

// The text from position p on, followed by the field background, with the
// cursor back at p.
void Rewrite(const std::string& text, std::size_t p, int s, int y) {
  // The one shade after the text covers the character that a deletion leaves behind. With a full
  // field it falls one cell beyond the width, so the editor uses width + 1 cells.
  WriteAt(s + static_cast<int>(p), y, text.substr(p) + static_cast<char>(kFieldBackground));
  platform::GotoXY(s + static_cast<int>(p), y);
}

bool IsExitKey(int code) {
  return ExitKeys.test(static_cast<std::size_t>(code));
}

// Result for the keys that end either editor, 0 for any other key.
EditResult EndingKey(int ch, int code) {
  // A ch of 0 announces an extended key, told by code. Up and Down are decided before ExitKeys is
  // asked, so putting them in that set changes nothing.
  if (ch == 0) {
    if (code == platform::key::kUp) return kEditPrevious;
    if (code == platform::key::kDown) return kEditNext;
    if (IsExitKey(code)) {
      LastExitKey = static_cast<std::uint8_t>(code);
      return kEditFunction;
    }
    return EditResult{};
  }
  if (ch == platform::key::kTab) return kEditNext;
  if (ch == platform::key::kEnter) return kEditEnter;
  if (ch == platform::key::kEsc) return kEditAbandon;
  return EditResult{};
}

int TwoDigits(const std::string& text, std::size_t at) {
  return TextToNumber(std::string_view(text).substr(at, 2));
}

// Tests upper limits of the first two numbers, not the year. With EuropeanDates 31-12 passes and
// 12-31 does not; without it the reverse holds.
bool DateIsValid(const std::string& text) {
  const int first = TwoDigits(text, 0), second = TwoDigits(text, 3);
  if (EuropeanDates) return first <= 31 && second <= 12;
  return first <= 12 && second <= 31;
}

}  // namespace

// The cursor must stand on the field's first cell when this is called. The caller's text is
// changed key by key, so what was typed stays in it even when the result is kEditAbandon.
EditResult EditText(std::string& text, int width) {
  const int s = platform::WhereX(), y = platform::WhereY();
  FillRow(s, s + width, y, kFieldBackground);
  Rewrite(text, 0, s, y);
  std::size_t p = text.size();
  platform::GotoXY(s + static_cast<int>(p), y);
  EditResult result{};
  while (result == EditResult{}) {
    const int ch = platform::ReadKey();
    const int code = ch == 0 ? platform::ReadKey() : 0;
    // This test comes before the editing keys: a set holding the code of Enter or Esc would turn
    // that key into text.
    if (ch != 0 && InputChars.test(static_cast<std::size_t>(ch))) {
      // A full field swallows the key: at width 3, "abc" takes no fourth character.
      if (static_cast<int>(text.size()) < width) {
        text.insert(p, 1, static_cast<char>(ch));
        Rewrite(text, p, s, y);
        // Rewrite leaves the cursor on the inserted character, so it has to be moved one further.
        platform::GotoXY(s + static_cast<int>(++p), y);
      }
    } else if (ch == platform::key::kBackspace) {
      if (p > 0) {
        text.erase(--p, 1);
        Rewrite(text, p, s, y);
      }
    } else if (ch == 0 && code == platform::key::kDel) {
      if (p < text.size()) {
        text.erase(p, 1);
        Rewrite(text, p, s, y);
      }
    } else if (ch == 0 && (code == platform::key::kLeft || code == platform::key::kRight ||
                           code == platform::key::kHome || code == platform::key::kEnd)) {
      if (code == platform::key::kLeft && p > 0) --p;
      if (code == platform::key::kRight && p < text.size()) ++p;
      if (code == platform::key::kHome) p = 0;
      if (code == platform::key::kEnd) p = text.size();
      platform::GotoXY(s + static_cast<int>(p), y);
    } else {
      // A key that means nothing here gives 0, and the loop goes on.
      result = EndingKey(ch, code);
    }
  }
  // Takes away the shades, then shows the text on plain blanks.
  FillRow(s, s + width, y, ' ');
  WriteAt(s, y, text);
  return result;
}

// Digits overwrite the date in place and the length never changes. Backspace only moves left, as
// the Left key does, and erases nothing.
EditResult EditDate(std::string& text) {
  // Taken before the padding below, so a field left without typing gets back its old text, even an
  // empty one.
  const std::string original = text;
  // A date field that was never filled still edits as DD-MM-YYYY.
  if (text.size() < kDateLength) {
    text.resize(kDateLength, ' ');
    text[2] = text[5] = '-';
  }
  const int s = platform::WhereX(), y = platform::WhereY();
  bool typed = false;
  WriteAt(s, y, text.substr(0, kDateLength) + " ");
  int pos = 11;  // 1-based, 11 is the cell after the date
  platform::GotoXY(s + pos - 1, y);
  EditResult result{};
  while (result == EditResult{}) {
    const int ch = platform::ReadKey();
    const int code = ch == 0 ? platform::ReadKey() : 0;
    if (ch >= '0' && ch <= '9') {
      if (pos <= 10) {
        text[pos - 1] = static_cast<char>(ch);
        typed = true;
        WriteAt(s + pos - 1, y, std::string(1, static_cast<char>(ch)));
        ++pos;
        // Positions 3 and 6 hold the dashes and are never stopped at: a digit at 2 makes pos 3,
        // the dash is written and pos becomes 4.
        if (pos == 3 || pos == 6) {
          platform::Write("-");
          ++pos;
        }
      }
    } else if (ch == platform::key::kBackspace || (ch == 0 && code == platform::key::kLeft)) {
      if (pos > 1) {
        --pos;
        // The same skip backwards: from 4 to 3, then on to 2.
        if (pos == 3 || pos == 6) --pos;
      }
    } else if (ch == 0 && code == platform::key::kRight) {
      if (pos < 11) {
        ++pos;
        if (pos == 3 || pos == 6) ++pos;
      }
    } else {
      result = EndingKey(ch, code);
    }
    platform::GotoXY(s + pos - 1, y);
  }
  // A date is kept only if a digit was typed and the limits hold. The result does not matter here,
  // so a valid date stays even after Esc.
  if (!typed || !DateIsValid(text)) text = original;
  return result;
}

void FormInit(Form& form) {
  form.attribute = kFormAttribute;
  form.exitKeys.reset();
  form.fields.clear();
  form.current = form.fields.end();
  form.done = false;
  form.enterHookOn = false;
}

// Numbers go on from the last field's, starting at 1 in an empty form; a field added after
// FormRemoveLastField therefore gets the removed number again. The first field added becomes the
// current one.
void FormAddField(const FormField& field, Form& form) {
  FieldNode node{field, 1};
  if (node.field.text.size() > kFieldTextMax) node.field.text.resize(kFieldTextMax);
  if (node.field.hint.size() > kHintMax) node.field.hint.resize(kHintMax);
  if (!form.fields.empty()) node.number = static_cast<std::uint8_t>(form.fields.back().number + 1);
  form.fields.push_back(std::move(node));
  if (form.current == form.fields.end()) form.current = form.fields.begin();
}

// Gives a copy, so changes to it reach the form only through FormSetField. An unknown number
// leaves field as it was.
bool FormGetField(int number, FormField& field, const Form& form) {
  for (const FieldNode& node : form.fields) {
    if (node.number == number) {
      field = node.field;
      return true;
    }
  }
  return false;
}

void FormSetField(int number, const FormField& field, Form& form) {
  for (FieldNode& node : form.fields) {
    if (node.number == number) {
      node.field = field;
      if (node.field.text.size() > kFieldTextMax) node.field.text.resize(kFieldTextMax);
      if (node.field.hint.size() > kHintMax) node.field.hint.resize(kHintMax);
      return;
    }
  }
}

void FormRemoveLastField(Form& form) {
  if (form.fields.empty()) return;
  const auto last = std::prev(form.fields.end());
  // Erasing would leave current pointing at a dead node, so it first steps back to the field
  // before, or to end() when none remains.
  if (form.current == last) {
    form.current = last == form.fields.begin() ? form.fields.end() : std::prev(last);
  }
  form.fields.erase(last);
}

void FormClear(Form& form) {
  form.fields.clear();
  form.current = form.fields.end();
}

namespace {

EditResult EditField(Form& form, FormField& field) {
  platform::SetTextAttr(form.attribute);
  platform::GotoXY(field.column, field.row);
  SetCursorShape(1, 5);
  // Stays in force until FormRun puts the saved set back after the edit.
  if (field.allowed.any()) InputChars = field.allowed;
  std::string text = field.text;
  EditResult result;
  if (field.dateFlag == 0) {
    result = EditText(text, field.maxLength);
  } else {
    result = EditDate(text);
    // The screen may still show digits that EditDate turned down, so the text it settled on is
    // written over them.
    WriteAt(field.column, field.row, text);
  }
  if (text.size() > kFieldTextMax) text.resize(kFieldTextMax);
  field.text = text;
  return result;
}

// Recolours the field being left before current changes; current must not be end().
void MoveTo(Form& form, std::list<FieldNode>::iterator to, std::uint8_t attr) {
  const FormField& field = form.current->field;
  platform::SetTextAttr(attr);
  ColorRow(field.column, field.column + field.highlightSpan - 1, field.row, 1);
  form.current = to;
}

}  // namespace

void FormRun(Form& form) {
  const ExitKeysGuard exitKeys;
  const InputCharsGuard inputChars;
  const AttributeGuard attribute;
  ExitKeys = form.exitKeys;
  form.done = false;
  EditResult result{};
  do {
    form.OnEnterField();
    // A hook may have emptied the form, so current is tested after each of these two hooks, before
    // it is used again.
    if (form.current == form.fields.end()) break;
    result = EditField(form, form.current->field);
    // Put back before the hook runs, so that one field's allowed characters reach neither the hook
    // nor the next field.
    InputChars = inputChars.Saved();
    SetCursorShape(0, 0);
    form.OnLeaveField();
    if (form.current == form.fields.end()) break;
    // Up on the first field, Next on the last and Enter without enterHookOn match no branch: the
    // same field is edited again.
    if (result == kEditPrevious && form.current != form.fields.begin()) {
      MoveTo(form, std::prev(form.current), attribute.Saved());
    } else if (result == kEditNext && std::next(form.current) != form.fields.end()) {
      MoveTo(form, std::next(form.current), attribute.Saved());
    } else if (result == kEditFunction) {
      form.OnFunctionKey();
    } else if (result == kEditEnter && form.enterHookOn) {
      form.OnEnterKey();
    }
  } while (result != kEditAbandon && !form.done);
}

}  // namespace kit
