#pragma once
// The flags window: the 32 user flags of Flags, ExFlagsOn and ExFlagsOff,
// one row each, toggled by typing their letters.

#include "formats/converter_settings.h"

namespace settings {

// Changes the record at once; Esc closes the window.
void EditFlags(formats::ConverterSettings& settings);

}  // namespace settings
