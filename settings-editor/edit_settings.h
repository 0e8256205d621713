#pragma once
// The settings editor's main screen: every setting of PBTAVO.CFG on one form,
// F1 for the flags and F2 for the attributes window, Enter on the date format
// or the log level for its pick list, Esc to end.

#include "formats/converter_settings.h"
#include "kit/keys.h"

namespace settings {

// On return the record holds the edited values.
void EditSettings(formats::ConverterSettings& settings, const kit::BuildTexts& build);

}  // namespace settings
