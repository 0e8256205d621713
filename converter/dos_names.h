#pragma once
// File names formed the DOS way from the directories the settings and
// CONFIG.PRO give. Real files hold these directories with and without a
// trailing backslash; both must name the same file.

#include <string>

namespace converter {

// `directory` + "\" + `name`; `name` alone when the directory is empty.
std::string InDirectory(const std::string& directory, const std::string& name);

}  // namespace converter
