/*
 * Builds two configuration files as zero-filled strings with values at fixed offsets, and leaves
 * writing them to the caller.
 */
#include "site_files.h"

#include "kit/keys.h"

namespace manager::testing {

std::string SiteSettings() {
  std::string bytes(135, '\0');
  bytes[104] = 5;  // basic security
  bytes[113] = '@';
  bytes[114] = 12;
  // The length byte comes first, the tag's characters follow from 126.
  bytes[125] = static_cast<char>(kit::ProductTag.size());
  bytes.replace(126, kit::ProductTag.size(), kit::ProductTag);
  bytes[134] = 1;
  return bytes;
}

std::string ProBoardConfig(const std::string& userFiles) {
  std::string bytes(300, '\0');
  bytes.replace(239, userFiles.size(), userFiles);
  return bytes;
}

}  // namespace manager::testing
