#pragma once
// The pick lists of the main form: the date format and the log level chosen
// by name instead of typed as a number.

#include "kit/forms.h"

namespace settings {

enum class PickList { kDateFormat, kLogLevel };

// Opens the list on the entry that field `fieldNumber` of `form` holds (entry
// 0 for a value that is no entry) and puts the entry taken with Enter, or
// the start entry on Esc, into the field as its number.
void ChooseFromList(kit::Form& form, int fieldNumber, PickList list);

}  // namespace settings
