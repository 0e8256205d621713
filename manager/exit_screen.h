#pragma once
// The sign-off picture the manager leaves on the terminal.

#include "kit/screen.h"

namespace manager {

// Rows of the picture that stay visible after the program has left.
inline constexpr int kExitPictureRows = 16;

// The stored 80 x 25 image, without the build text that the exit puts in.
void FillExitPicture(kit::ScreenBuffer& picture);

// Opens the picture from both edges and leaves the cursor below it.
void ExitScreen();

}  // namespace manager
