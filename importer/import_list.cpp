#include "importer/import_list.h"

namespace importer {

void ImportList::Clear() {
  order_.Clear();
  held_.clear();
}

bool ImportList::InsertSorted(const ImportNode& node) {
  return InsertSorted(ImportEntry::FromNode(node));
}

bool ImportList::InsertSortedCut(const ImportNode& node) {
  return InsertSortedCut(ImportEntry::FromNode(node));
}

bool ImportList::InsertSortedCut(const ImportEntry& entry) {
  return Insert(entry, entry.nameLength >= kImportNameLength);
}

void ImportList::Reserve(std::size_t users) {
  order_.Reserve(users);
  held_.reserve(users);
}

bool ImportList::Insert(const ImportEntry& entry, bool prefixMeets) {
  const NameKey key(entry.Name());
  // Every held name that begins with the key sorts at or just after it.
  const bool taken =
      order_.Insert(key, static_cast<std::uint32_t>(held_.size()), [&](const NameKey* next) {
        return next != nullptr && (*next == key || (prefixMeets && next->StartsWith(key)));
      });
  if (taken) held_.push_back(entry);
  return taken;
}

}  // namespace importer
