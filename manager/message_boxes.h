#pragma once
// The manager's small screen services: the status area on row 25 and the
// message boxes that wait for a key.

#include <string_view>

#include "kit/screen.h"

namespace manager {

// Row 25 from column 21 to 79, black on light grey; a longer text is cut at
// column 79. The cursor and the current attribute are left as they were.
void StatusLine(std::string_view text);

// "Record was updated, Press Any Key..." until a key; the screen comes back.
void ShowRecordUpdated();

// InsertUser's refusal, over the whole screen until a key; the screen comes
// back and the console window becomes `back`, the caller's own, in black on
// light grey.
void ShowDuplicateName(const kit::Box& back);

// "USERS.TDB was changed by another program; nothing written" over the whole
// screen until a key; the screen comes back.
void ShowDatabaseChanged();

// A red box with the text centred in it, until a key; the screen comes back.
// The passwords report tells its outcome in it. A `detail` (the reason of a
// refusal, with its fix) is wrapped below the text in as many rows as it
// needs, so that no part of it is cut.
void ShowMessageBox(std::string_view text, std::string_view detail = {});

// Waits for one key, an extended key with its second code, so that no half of
// it is left for the next reader.
void WaitForKey();

}  // namespace manager
