#pragma once
// The "Level Select" dialog: a level number typed, or chosen from the levels
// window with Enter; F10 gives the record the level's Security and a
// subscription that runs the level's days from the day the run began.

#include "formats/user_record.h"

namespace manager {

// `record` changes only on F10.
void LevelSelect(formats::UserRecord& record);

}  // namespace manager
