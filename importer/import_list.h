#pragma once
// The importer's users in ascending order of their upper-cased names, each
// name once. Held in a balanced tree so that n insertions cost O(n log n).

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory_resource>
#include <string_view>
#include <vector>

#include "importer/import_node.h"
#include "manager/user_record.h"

namespace importer {

class ImportList {
 public:
  ImportList();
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

  // Room for this many users without growing on the way.
  void Reserve(std::size_t users);

  std::size_t Size() const { return order_->size(); }
  bool Empty() const { return order_->empty(); }
  void Clear();

  // From the first name to the last.
  template <typename Visit>
  void ForEachInOrder(Visit visit) const {
    ForEachEntryInOrder([&visit](const ImportEntry& entry) { visit(entry.ToNode()); });
  }
  template <typename Visit>
  void ForEachEntryInOrder(Visit visit) const {
    for (const auto& [key, at] : *order_) visit(held_[at]);
  }

 private:
  // The upper-cased name as big-endian words: comparing the words, and then
  // the lengths, is comparing the bytes as unsigned characters with a prefix
  // first (the order of USERS.TDB), without a byte loop at every tree level.
  struct NameKey {
    std::array<std::uint64_t, 5> words{};
    std::uint8_t length = 0;
    explicit NameKey(std::string_view name);
    bool StartsWith(const NameKey& prefix) const;
    friend bool operator==(const NameKey&, const NameKey&) = default;
    friend bool operator<(const NameKey& a, const NameKey& b) {
      for (std::size_t w = 0; w < a.words.size(); ++w) {
        if (a.words[w] != b.words[w]) return a.words[w] < b.words[w];
      }
      return a.length < b.length;
    }
  };
  // The tree holds only keys, which keeps it small for the cache; the users
  // themselves lie in insertion order beside it.
  using Tree = std::pmr::map<NameKey, std::uint32_t>;

  bool Insert(const ImportEntry& entry, bool prefixMeets);

  // The tree and all its nodes live in the arena and need no destructor, so
  // the list is released in one step instead of a walk over every node.
  std::pmr::monotonic_buffer_resource arena_;
  Tree* order_ = nullptr;
  std::vector<ImportEntry> held_;
};

}  // namespace importer
