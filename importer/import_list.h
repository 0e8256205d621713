#pragma once
// The importer's users in ascending order of their upper-cased names, each
// name once. Held in a balanced tree so that n insertions cost O(n log n).

#include <cstddef>
#include <cstdint>

#include "importer/chunked_store.h"
#include "importer/import_node.h"
#include "importer/name_tree.h"

namespace importer {

class ImportList {
 public:
  ImportList() = default;
  ImportList(const ImportList&) = delete;
  ImportList& operator=(const ImportList&) = delete;

  // True when the node was linked in; false when a node of the same
  // upper-cased name is already held (the list is then unchanged).
  bool InsertSorted(const ImportNode& node);

  // As InsertSorted, for a BBS name cut to kImportNameLength characters: a
  // held longer name that begins with it, ignoring case, is the same user,
  // because that is what the cut name would have been compared with.
  bool InsertSortedCut(const ImportNode& node);
  // The same for entries, which the list takes without a conversion.
  bool InsertSorted(const ImportEntry& entry) { return Insert(entry, false); }
  bool InsertSortedCut(const ImportEntry& entry);

  std::size_t Size() const { return order_.Size(); }
  bool Empty() const { return Size() == 0; }
  void Clear();

  // From the first name to the last.
  template <typename Visit>
  void ForEachInOrder(Visit visit) const {
    ForEachEntryInOrder([&visit](const ImportEntry& entry) { visit(entry.ToNode()); });
  }
  template <typename Visit>
  void ForEachEntryInOrder(Visit visit) const {
    order_.ForEachInOrder([&](const NameKey&, std::uint32_t at) { visit(held_[at]); });
  }

 private:
  bool Insert(const ImportEntry& entry, bool prefixMeets);

  // The tree holds only keys, which keeps it small for the cache; the users
  // themselves lie in insertion order beside it.
  NameTree order_;
  ChunkedStore<ImportEntry> held_;
};

}  // namespace importer
