/*
 * Converts a user between the node that owns its name and the fixed-size entry, whose name field
 * stays zero behind its length.
 */
#include "importer/import_node.h"

#include <algorithm>

namespace importer {

// A text of 40 characters gives a nameLength of 35; behind a shorter one the rest is zeroed,
// because NameKey reads the whole field.
void ImportEntry::SetName(std::string_view text) {
  nameLength = static_cast<std::uint8_t>(std::min(text.size(), name.size()));
  std::fill(std::copy_n(text.begin(), nameLength, name.begin()), name.end(), '\0');
}

ImportEntry ImportEntry::FromNode(const ImportNode& node) {
  ImportEntry entry;
  entry.SetName(node.name);
  entry.attribute = node.attribute;
  entry.security = node.security;
  entry.subDate = node.subDate;
  entry.lastUpdate = node.lastUpdate;
  entry.userKey = node.userKey;
  return entry;
}

ImportNode ImportEntry::ToNode() const {
  ImportNode node;
  node.name = Name();
  node.subDate = subDate;
  node.lastUpdate = lastUpdate;
  node.userKey = userKey;
  node.security = security;
  node.attribute = attribute;
  return node;
}

}  // namespace importer
