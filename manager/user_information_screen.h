#pragma once
// "User Information": one user of USERS.TDB shown and edited in place - his
// subscription date, update action and security, site operator or not, a
// level from TAVOMGR.CFG, his passwords shown or printed - and saved back
// over his record when the administrator pressed F10.

#include <cstdint>

#include "formats/user_record.h"
#include "kit/colors.h"
#include "kit/screen.h"

namespace manager {

// The users list's box, which this screen opens over and whose inner area it
// leaves as the console window.
inline constexpr kit::Box kUsersListBox{
    .left = 2,
    .top = 3,
    .right = 77,
    .bottom = 22,
    .look = {.frame = kit::color::kLightBlue, .fill = kit::color::kBlue, .shadow = true}};

// `record` is the record read last from UserFile (key encoded), the file
// standing just behind it. On return it holds the record as the file now has
// it, and the result is its number there: a site tag put on or taken off
// moves the user to his place in name order. Leaves the console window on
// the users list's inner area, (3, 4)-(76, 21), in white and InputChars as
// all characters 32 to 255.
std::int64_t UserInformationScreen(formats::UserRecord& record);

}  // namespace manager
