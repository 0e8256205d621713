/*
 * Keeps entries in order of arrival in held_ and their sorted order in order_, which refers to
 * them by number. Both must change together: the number given to order_ is the place held_.Add
 * fills next.
 */
#include "importer/import_list.h"

namespace importer {

void ImportList::Clear() {
  order_.Clear();
  held_.Clear();
}

bool ImportList::InsertSorted(const ImportNode& node) {
  return InsertSorted(ImportEntry::FromNode(node));
}

bool ImportList::InsertSortedCut(const ImportNode& node) {
  return InsertSortedCut(ImportEntry::FromNode(node));
}

bool ImportList::InsertSortedCut(const ImportEntry& entry) {
  // A name of full length may have been cut, so longer held names beginning with it count as
  // duplicates.
  return Insert(entry, entry.nameLength >= kImportNameLength);
}

bool ImportList::Insert(const ImportEntry& entry, bool prefixMeets) {
  const NameKey key(entry);
  // Every held name that begins with the key sorts at or just after it.
  const bool taken =
      order_.Insert(key, static_cast<std::uint32_t>(held_.Size()), [&](const NameKey* next) {
        return next != nullptr && (*next == key || (prefixMeets && next->StartsWith(key)));
      });
  if (taken) held_.Add(entry);
  return taken;
}

}  // namespace importer
