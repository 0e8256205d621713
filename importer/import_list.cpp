#include "importer/import_list.h"

#include <utility>

#include "kit/text_dates.h"

namespace importer {

bool ImportList::InsertSorted(ImportNode node) {
  return Insert(std::move(node), false);
}

bool ImportList::InsertSortedCut(ImportNode node) {
  const bool full = node.name.size() >= kImportNameLength;
  return Insert(std::move(node), full);
}

bool ImportList::Insert(ImportNode node, bool prefixMeets) {
  std::string key = kit::UpperText(node.name);
  // Every held name that begins with the key sorts at or just after it.
  auto next = nodes_.lower_bound(key);
  if (next != nodes_.end()) {
    if (next->first == key) return false;
    if (prefixMeets && next->first.starts_with(key)) return false;
  }
  nodes_.emplace_hint(next, std::move(key), std::move(node));
  return true;
}

}  // namespace importer
