#pragma once
// The attributes window: the 24 attributes that new users receive, each
// TRUE or FALSE, moved through with Up and Down and toggled with Enter.

#include "formats/converter_settings.h"

namespace settings {

// Changes the record at once; Esc closes the window.
void EditAttributes(formats::ConverterSettings& settings);

}  // namespace settings
