/*
 * Implements the search keys and the B+ tree that keeps them sorted. An insertion walks from the
 * root to a leaf and records its way in a Path; InsertAt then puts the key into the leaf, and when
 * that is full splits it and has LinkChild enter the new leaf in the parent, which may split in
 * turn up to the root. The leaves are chained in key order, which serves both the ordered visit
 * and the look at the next key.
 */
#include "importer/name_tree.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace importer {

namespace {

// Multiplying a byte value by this repeats it in all eight bytes.
constexpr std::uint64_t kEveryByte = 0x0101010101010101;

// UpperText of eight characters at once: 'a'..'z' lose the 0x20 bit, every
// other byte (those above 127 included) stays as it is.
std::uint64_t UpperWord(std::uint64_t word) {
  // Without their top bits the bytes cannot carry into their neighbours in the sums below: the
  // largest is 0x7F + 0x1F = 0x9E.
  const std::uint64_t low7 = word & (0x7F * kEveryByte);
  const std::uint64_t fromA = low7 + (0x80 - 'a') * kEveryByte;      // top bit: >= 'a'
  const std::uint64_t pastZ = low7 + (0x80 - 'z' - 1) * kEveryByte;  // top bit: > 'z'
  // For 'b' (0x62) fromA is 0x81 and pastZ 0x67, so 0x80 remains, and shifted by two it is the
  // 0x20 that turns 0x62 into 0x42. The ~word term keeps out bytes such as 0xE2, whose low seven
  // bits look like 'b'.
  const std::uint64_t lower = fromA & ~pastZ & ~word & (0x80 * kEveryByte);
  return word ^ (lower >> 2);
}

// The first of keys[0, count) for which below(key) is false, with a select
// instead of a branch at every step.
template <typename Below>
std::size_t Partition(const NameKey* keys, std::size_t count, Below below) {
  if (count == 0) return 0;
  const NameKey* first = keys;
  while (count > 1) {
    const std::size_t half = count / 2;
    first = below(first[half - 1]) ? first + half : first;
    count -= half;
  }
  return static_cast<std::size_t>(first - keys) + (below(*first) ? 1 : 0);
}

}  // namespace

NameKey::NameKey(std::string_view name) {
  const std::size_t length = std::min(name.size(), kHeldNameLength);
  std::array<char, kHeldNameLength> padded{};
  std::memcpy(padded.data(), name.data(), length);
  Fill(padded, length);
}

// Relies on the zeros behind nameLength: leftover characters there would make equal names compare
// as different.
NameKey::NameKey(const ImportEntry& entry) {
  Fill(entry.name, entry.nameLength);
}

void NameKey::Fill(const std::array<char, kHeldNameLength>& padded, std::size_t length) {
  std::array<std::uint8_t, sizeof words> bytes{};
  std::memcpy(bytes.data(), padded.data(), padded.size());
  for (std::size_t w = 0; w < words.size(); ++w) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + 8 * w, sizeof word);
    // The first character must be the most significant byte, or comparing the words would not
    // follow the order of the characters.
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    words[w] = UpperWord(word);
  }
  // The last of the 40 bytes lies beyond the 35 of the name, so the length overwrites no
  // character.
  words.back() = (words.back() & ~std::uint64_t{0xFF}) | length;
}

bool NameKey::StartsWith(const NameKey& prefix) const {
  const std::size_t length = prefix.Length();
  if (Length() < length) return false;
  // A prefix of 25 characters compares three whole words, then shifts the fourth by 56 so that
  // only its first byte counts. The test for rest == 0 also avoids a shift by 64, which is
  // undefined.
  const std::size_t whole = length / 8, rest = length % 8;
  for (std::size_t w = 0; w < whole; ++w) {
    if (words[w] != prefix.words[w]) return false;
  }
  return rest == 0 || ((words[whole] ^ prefix.words[whole]) >> (64 - 8 * rest)) == 0;
}

NameTree::NameTree() {
  Clear();
}

void NameTree::Clear() {
  leaves_.Clear();
  inners_.Clear();
  // Even an empty tree has one leaf, the root at height 0. A split puts its new leaf behind the
  // old one, so leaf 0 stays the first and the ordered visit can start there.
  leaves_.Add();
  root_ = 0;
  height_ = 0;
  size_ = 0;
  last_ = NameKey();
}

std::uint32_t NameTree::Descend(const NameKey& key, Path& path) const {
  std::uint32_t node = root_;
  for (int level = 0; level < height_; ++level) {
    const Inner& inner = inners_[node];
    // upper_bound, because a key equal to a separator belongs to the child on its right: with
    // separators F and M, G takes child 1 and M child 2.
    const auto child = static_cast<std::uint16_t>(
        std::upper_bound(inner.keys.begin(), inner.keys.begin() + inner.count, key) -
        inner.keys.begin());
    path.nodes[static_cast<std::size_t>(level)] = node;
    path.children[static_cast<std::size_t>(level)] = child;
    node = inner.children[child];
  }
  return node;
}

// Right only for a key greater than all held ones, which Insert checks against last_. The path is
// filled as in Descend, so splits work the same afterwards.
std::uint32_t NameTree::DescendRightEdge(Path& path) const {
  std::uint32_t node = root_;
  for (int level = 0; level < height_; ++level) {
    const Inner& inner = inners_[node];
    path.nodes[static_cast<std::size_t>(level)] = node;
    path.children[static_cast<std::size_t>(level)] = inner.count;
    node = inner.children[inner.count];
  }
  return node;
}

std::size_t NameTree::LowerBound(const Leaf& leaf, const NameKey& key) {
  return static_cast<std::size_t>(
      std::lower_bound(leaf.keys.begin(), leaf.keys.begin() + leaf.count, key) - leaf.keys.begin());
}

// A slot behind the leaf's last key means the first key of the following leaf. That leaf is never
// empty, since a split leaves keys in both halves or puts the new key into the added leaf.
const NameKey* NameTree::Next(std::uint32_t leaf, std::size_t slot) const {
  const Leaf& at = leaves_[leaf];
  if (slot < at.count) return &at.keys[slot];
  return at.next == kNone ? nullptr : &leaves_[at.next].keys[0];
}

void NameTree::InsertAt(std::uint32_t leaf, std::size_t slot, const NameKey& key,
                        std::uint32_t value, const Path& path) {
  ++size_;
  if (leaves_[leaf].count == kLeafSlots) {
    // Keys arriving in order, as a database sorted by name gives them, leave
    // every leaf full; others split it in the middle.
    const bool atTheEnd = slot == kLeafSlots && leaves_[leaf].next == kNone;
    // Keeping all 32 leaves the added leaf empty until the new key goes in at slot 0.
    const std::size_t keep = atTheEnd ? kLeafSlots : kLeafSlots / 2;
    const std::uint32_t added = leaves_.Add();
    Leaf& old = leaves_[leaf];
    Leaf& split = leaves_[added];
    std::copy(old.keys.begin() + keep, old.keys.end(), split.keys.begin());
    std::copy(old.values.begin() + keep, old.values.end(), split.values.begin());
    split.count = static_cast<std::uint16_t>(kLeafSlots - keep);
    old.count = static_cast<std::uint16_t>(keep);
    split.next = old.next;
    old.next = added;
    // After a split in the middle, slot 20 becomes slot 4 of the new leaf, while slot 16 still
    // fits at the end of the old one.
    if (slot > keep || keep == kLeafSlots) {
      leaf = added;
      slot -= keep;
    }
    // The separator is the first key of the new leaf, whichever side `key` goes.
    const NameKey separator = slot == 0 && leaf == added ? key : split.keys[0];
    PutInLeaf(leaves_[leaf], slot, key, value);
    // In a tree of a single leaf the level is -1, which makes LinkChild create a root.
    LinkChild(path, height_ - 1, separator, added);
    return;
  }
  PutInLeaf(leaves_[leaf], slot, key, value);
}

void NameTree::PutInLeaf(Leaf& target, std::size_t slot, const NameKey& key, std::uint32_t value) {
  // Copied from the back because source and target overlap; count bounds both moves and so is
  // raised last.
  std::copy_backward(target.keys.begin() + slot, target.keys.begin() + target.count,
                     target.keys.begin() + target.count + 1);
  std::copy_backward(target.values.begin() + slot, target.values.begin() + target.count,
                     target.values.begin() + target.count + 1);
  target.keys[slot] = key;
  target.values[slot] = value;
  ++target.count;
}

bool NameTree::OnTheRightEdge(const Path& path, int level) const {
  for (int l = 0; l <= level; ++l) {
    const auto at = static_cast<std::size_t>(l);
    if (path.children[at] != inners_[path.nodes[at]].count) return false;
  }
  return true;
}

void NameTree::LinkChild(const Path& path, int level, const NameKey& separator,
                         std::uint32_t child) {
  // The root itself was split: a new one takes the old root and the added node as its two
  // children. The tree grows in height only here, so all leaves stay equally deep.
  if (level < 0) {
    const std::uint32_t root = inners_.Add();
    Inner& inner = inners_[root];
    inner.keys[0] = separator;
    inner.children[0] = root_;
    inner.children[1] = child;
    inner.count = 1;
    root_ = root;
    ++height_;
    return;
  }
  const std::uint32_t node = path.nodes[static_cast<std::size_t>(level)];
  const std::size_t at = path.children[static_cast<std::size_t>(level)];
  // The separator takes the place `at`, and the new child goes right behind the one that was
  // split, at + 1.
  if (inners_[node].count < kInnerSlots) {
    Inner& inner = inners_[node];
    std::copy_backward(inner.keys.begin() + static_cast<std::ptrdiff_t>(at),
                       inner.keys.begin() + inner.count, inner.keys.begin() + inner.count + 1);
    std::copy_backward(inner.children.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                       inner.children.begin() + inner.count + 1,
                       inner.children.begin() + inner.count + 2);
    inner.keys[at] = separator;
    inner.children[at + 1] = child;
    ++inner.count;
    return;
  }

  // A full node: its keys and children with the new ones in place, then split.
  std::array<NameKey, kInnerSlots + 1> keys;
  std::array<std::uint32_t, kInnerSlots + 2> children;
  {
    const Inner& inner = inners_[node];
    std::copy(inner.keys.begin(), inner.keys.begin() + static_cast<std::ptrdiff_t>(at),
              keys.begin());
    keys[at] = separator;
    std::copy(inner.keys.begin() + static_cast<std::ptrdiff_t>(at), inner.keys.end(),
              keys.begin() + static_cast<std::ptrdiff_t>(at) + 1);
    std::copy(inner.children.begin(), inner.children.begin() + static_cast<std::ptrdiff_t>(at) + 1,
              children.begin());
    children[at + 1] = child;
    std::copy(inner.children.begin() + static_cast<std::ptrdiff_t>(at) + 1, inner.children.end(),
              children.begin() + static_cast<std::ptrdiff_t>(at) + 2);
  }
  // At the right edge of the tree, where keys arriving in order go, the old
  // node stays full and the new one starts with the new child.
  const std::size_t up = OnTheRightEdge(path, level) ? kInnerSlots : (kInnerSlots + 1) / 2;
  // With 33 keys at hand, a middle split leaves 16 in each node and passes keys[16] up. At the
  // right edge the old node keeps 32 and the new one has no key and a single child, which Descend
  // handles as child 0.
  const std::uint32_t added = inners_.Add();
  Inner& old = inners_[node];
  Inner& split = inners_[added];
  std::copy(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(up), old.keys.begin());
  std::copy(children.begin(), children.begin() + static_cast<std::ptrdiff_t>(up) + 1,
            old.children.begin());
  old.count = static_cast<std::uint16_t>(up);
  // keys[up] is skipped: it goes into neither node but becomes their separator one level higher.
  std::copy(keys.begin() + static_cast<std::ptrdiff_t>(up) + 1, keys.end(), split.keys.begin());
  std::copy(children.begin() + static_cast<std::ptrdiff_t>(up) + 1, children.end(),
            split.children.begin());
  split.count = static_cast<std::uint16_t>(kInnerSlots - up);
  LinkChild(path, level - 1, keys[up], added);
}

}  // namespace importer
