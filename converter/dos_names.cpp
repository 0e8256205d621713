/*
 * Joins path texts without looking at the disk.
 */
#include "converter/dos_names.h"

namespace converter {

std::string InDirectory(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  char last = directory.back();
  // A backslash added after "C:" would name the drive's root, not its current directory.
  if (last == '\\' || last == '/' || last == ':') return directory + name;
  return directory + "\\" + name;
}

}  // namespace converter
