#pragma once
// The manager's small screen services: the status area on row 25 and the
// message boxes that wait for a key.

#include <string_view>

namespace manager {

// Row 25 from column 21 to 79, black on light grey; a longer text is cut at
// column 79. The cursor and the current attribute are left as they were.
void StatusLine(std::string_view text);

// "Record was updated, Press Any Key..." until a key; the screen comes back.
void ShowRecordUpdated();

// InsertUser's refusal; leaves the console window on the add-user screen.
void ShowDuplicateName();

// A red box with the text centred in it, until a key; the screen comes back.
// The passwords report tells its outcome in it.
void ShowMessageBox(std::string_view text);

// Waits for one key, an extended key with its second code, so that no half of
// it is left for the next reader.
void WaitForKey();

}  // namespace manager
