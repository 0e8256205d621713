#pragma once
// The one-line editors and the Form with its four hooks, on which every
// data-entry screen is built.

#include <bitset>
#include <cstdint>
#include <list>
#include <string>
#include <string_view>

#include "kit/colors.h"

namespace kit {

using CharSet = std::bitset<256>;

enum EditResult : std::uint8_t {
  kEditAbandon = 1,   // Esc
  kEditPrevious = 2,  // Up
  kEditNext = 3,      // Tab, Down
  kEditFunction = 4,  // an extended key of ExitKeys, see LastExitKey
  kEditEnter = 5,
};

extern CharSet InputChars;
extern CharSet ExitKeys;
extern std::uint8_t LastExitKey;

// Helpers to build sets.
CharSet CharsOf(std::string_view chars);
CharSet CharRange(int from, int to);

EditResult EditText(std::string& text, int width);
EditResult EditDate(std::string& text);

struct FormField {
  std::string text;  // at most 70 characters
  // Where the field starts, relative to the console window.
  std::uint8_t column = 0, row = 0;
  // The most characters EditText takes (a date field has its own ten).
  std::uint8_t maxLength = 0;
  // Cells from `column` recoloured in the attribute the form was started with
  // when the user moves to another field (as a rule maxLength + 1, to cover
  // the editor's trailing shade); the field left by Esc or a hook keeps the
  // form's attribute.
  std::uint8_t highlightSpan = 0;
  // Not 0: the field is a date, edited with EditDate instead of EditText and
  // written again once edited.
  std::uint8_t dateFlag = 0;
  CharSet allowed;   // empty: InputChars unchanged
  std::string hint;  // at most 40 characters
};

// The fields' colours while edited, unless a form sets its own.
inline constexpr std::uint8_t kFormAttribute = color::Attribute(color::kBlack, color::kGreen);

struct FieldNode {
  FormField field;
  std::uint8_t number = 0;
};

class Form {
 public:
  Form() = default;
  virtual ~Form() = default;
  // `current` points into this form's own list; a copy would point into the
  // original's.
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  std::uint8_t attribute = kFormAttribute;
  CharSet exitKeys;
  bool done = false;
  bool enterHookOn = false;

  // The fields in order; `current` is an iterator into it (end() when empty).
  std::list<FieldNode> fields;
  std::list<FieldNode>::iterator current = fields.end();

  virtual void OnFunctionKey() {}
  virtual void OnEnterField() {}
  virtual void OnLeaveField() {}
  virtual void OnEnterKey() {}

  FieldNode* Current() { return current == fields.end() ? nullptr : &*current; }
};

void FormInit(Form& form);
void FormAddField(const FormField& field, Form& form);
bool FormGetField(int number, FormField& field, const Form& form);
void FormSetField(int number, const FormField& field, Form& form);
void FormRemoveLastField(Form& form);
void FormClear(Form& form);
void FormRun(Form& form);

}  // namespace kit
