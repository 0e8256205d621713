#pragma once
// ProBoard's CONFIG.PRO, found through the environment variable PB; only the
// user-file directory is taken from it.

#include <cstddef>
#include <string>

namespace converter {

inline constexpr std::size_t kProBoardConfigSize = 300;
inline constexpr std::size_t kUserFilesPathOffset = 239;
inline constexpr std::size_t kUserFilesPathField = 61;
inline constexpr std::size_t kUserFilesPathMax = 60;

// Sets `userFilesPath` from PB\CONFIG.PRO. False when PB is unset or empty or
// the file cannot be opened for reading and writing; a file shorter than 300
// bytes throws IoError.
bool ReadProBoardConfig(std::string& userFilesPath);

}  // namespace converter
