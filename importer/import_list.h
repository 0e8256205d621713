#pragma once
// The importer's users in ascending order of their upper-cased names, each
// name once. Held in a balanced tree so that n insertions cost O(n log n).

#include <cstddef>
#include <map>
#include <string>

#include "importer/import_node.h"

namespace importer {

class ImportList {
 public:
  // True when the node was linked in; false when a node of the same
  // upper-cased name is already held (the list is then unchanged).
  bool InsertSorted(ImportNode node);

  // As InsertSorted, for a BBS name cut to kImportNameLength characters: a
  // held longer name that begins with it, ignoring case, is the same user,
  // because that is what the cut name would have been compared with.
  bool InsertSortedCut(ImportNode node);

  std::size_t Size() const { return nodes_.size(); }
  bool Empty() const { return nodes_.empty(); }
  void Clear() { nodes_.clear(); }

  // From the first name to the last.
  template <typename Visit>
  void ForEachInOrder(Visit visit) const {
    for (const auto& [key, node] : nodes_) visit(node);
  }

 private:
  bool Insert(ImportNode node, bool prefixMeets);

  // Keyed by UpperText of the name; std::string compares its bytes as
  // unsigned characters, a prefix first, which is the order of USERS.TDB.
  std::map<std::string, ImportNode> nodes_;
};

}  // namespace importer
