#pragma once
// Upper-cased names in ascending order, each once, with a number for each.
// A B+ tree whose nodes hold their keys side by side: a search reads a few
// cache lines on each of a few levels instead of one node per comparison.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "importer/chunked_store.h"
#include "importer/import_node.h"

namespace importer {

// The upper-cased name (UpperText) as big-endian words, its length in the
// last byte: comparing the words is comparing the bytes as unsigned
// characters with a prefix first (the order of USERS.TDB), without a loop
// over the bytes. The bytes between the name and its length are zero.
struct NameKey {
  std::array<std::uint64_t, 5> words{};

  NameKey() = default;
  // Cut to kHeldNameLength characters.
  explicit NameKey(std::string_view name);
  // The same for an entry's name, read as the whole zero-padded field.
  explicit NameKey(const ImportEntry& entry);
  std::size_t Length() const { return words.back() & 0xFF; }
  bool StartsWith(const NameKey& prefix) const;
  // Without branches on the words: in a search the outcome of every
  // comparison is a coin toss that a branch would mispredict half the time.
  friend bool operator==(const NameKey& a, const NameKey& b) {
    std::uint64_t differ = 0;
    for (std::size_t w = 0; w < a.words.size(); ++w) differ |= a.words[w] ^ b.words[w];
    return differ == 0;
  }
  friend bool operator<(const NameKey& a, const NameKey& b) {
    const auto pair = [](const NameKey& k, std::size_t w) {
      return static_cast<unsigned __int128>(k.words[w]) << 64 | k.words[w + 1];
    };
    const auto a01 = pair(a, 0), b01 = pair(b, 0), a23 = pair(a, 2), b23 = pair(b, 2);
    return (a01 < b01) |
           ((a01 == b01) & ((a23 < b23) | ((a23 == b23) & (a.words[4] < b.words[4]))));
  }

 private:
  void Fill(const std::array<char, kHeldNameLength>& padded, std::size_t length);
};
static_assert(kHeldNameLength < sizeof(NameKey::words), "room for the length byte");

class NameTree {
 public:
  NameTree();

  // Adds `key` with `value` unless refuse(next) says no, where next is the
  // first held key not less than `key` (null when there is none).
  template <typename Refuse>
  bool Insert(const NameKey& key, std::uint32_t value, Refuse refuse) {
    Path path;
    // Keys in order, as a database sorted by name gives them, go to the end
    // without a search.
    const bool last = size_ > 0 && last_ < key;
    const std::uint32_t leaf = last ? DescendRightEdge(path) : Descend(key, path);
    const std::size_t slot = last ? leaves_[leaf].count : LowerBound(leaves_[leaf], key);
    if (refuse(last ? nullptr : Next(leaf, slot))) return false;
    InsertAt(leaf, slot, key, value, path);
    if (last || size_ == 1) last_ = key;
    return true;
  }

  // visit(key, value) from the first key to the last.
  template <typename Visit>
  void ForEachInOrder(Visit visit) const {
    for (std::uint32_t at = 0; at != kNone; at = leaves_[at].next) {
      const Leaf& leaf = leaves_[at];
      for (std::size_t i = 0; i < leaf.count; ++i) visit(leaf.keys[i], leaf.values[i]);
    }
  }

  std::size_t Size() const { return size_; }
  void Clear();

 private:
  static constexpr std::size_t kLeafSlots = 32;
  static constexpr std::size_t kInnerSlots = 32;
  // Every node but the last of a level has at least half its slots filled,
  // so this is far beyond any count of keys that 32 bits can number.
  static constexpr std::size_t kMaxHeight = 16;
  static constexpr std::uint32_t kNone = UINT32_MAX;

  struct Leaf {
    std::array<NameKey, kLeafSlots> keys;
    std::array<std::uint32_t, kLeafSlots> values;
    std::uint32_t next = kNone;  // the leaf of the following keys
    std::uint16_t count = 0;
  };
  // keys[i] is the first key under children[i + 1].
  struct Inner {
    std::array<NameKey, kInnerSlots> keys;
    std::array<std::uint32_t, kInnerSlots + 1> children;
    std::uint16_t count = 0;  // keys; there is one child more
  };
  // The inner nodes from the root down to a leaf, and which child was taken.
  struct Path {
    std::array<std::uint32_t, kMaxHeight> nodes;
    std::array<std::uint16_t, kMaxHeight> children;
  };

  std::uint32_t Descend(const NameKey& key, Path& path) const;
  std::uint32_t DescendRightEdge(Path& path) const;
  static std::size_t LowerBound(const Leaf& leaf, const NameKey& key);
  // Room made at `slot` of a leaf that is not full.
  static void PutInLeaf(Leaf& leaf, std::size_t slot, const NameKey& key, std::uint32_t value);
  const NameKey* Next(std::uint32_t leaf, std::size_t slot) const;
  void InsertAt(std::uint32_t leaf, std::size_t slot, const NameKey& key, std::uint32_t value,
                const Path& path);
  // Links `child`, whose keys begin with `separator`, in after the child taken
  // at `level` of the path; splits upwards as needed.
  void LinkChild(const Path& path, int level, const NameKey& separator, std::uint32_t child);
  // The path from the root to `level` always took the last child.
  bool OnTheRightEdge(const Path& path, int level) const;

  ChunkedStore<Leaf, 64> leaves_;  // leaf 0 holds the first keys
  ChunkedStore<Inner, 16> inners_;
  std::uint32_t root_ = 0;
  int height_ = 0;  // inner levels above the leaves
  std::size_t size_ = 0;
  NameKey last_;  // the greatest key held

 public:
  // The most the nodes take per key held: every node but the last of its
  // level is at least half full, and the inner levels together take less
  // than twice the lowest of them.
  static constexpr std::size_t kMostBytesPerKey =
      (sizeof(Leaf) + kLeafSlots / 2 - 1) / (kLeafSlots / 2) +
      (2 * sizeof(Inner) + (kLeafSlots / 2) * (kInnerSlots / 2) - 1) /
          ((kLeafSlots / 2) * (kInnerSlots / 2));
};

}  // namespace importer
