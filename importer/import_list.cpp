#include "importer/import_list.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <tuple>
#include <type_traits>

namespace importer {

ImportList::NameKey::NameKey(std::string_view name) {
  length = static_cast<std::uint8_t>(std::min(name.size(), manager::kMaxNameLength));
  std::array<std::uint8_t, 8 * std::tuple_size_v<decltype(words)>> bytes{};
  for (std::size_t i = 0; i < length; ++i) {
    auto c = static_cast<std::uint8_t>(name[i]);
    bytes[i] = c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 'a' + 'A') : c;  // UpperText
  }
  for (std::size_t w = 0; w < words.size(); ++w) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + 8 * w, sizeof word);
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    words[w] = word;
  }
}

bool ImportList::NameKey::StartsWith(const NameKey& prefix) const {
  if (length < prefix.length) return false;
  const std::size_t whole = prefix.length / 8, rest = prefix.length % 8;
  for (std::size_t w = 0; w < whole; ++w) {
    if (words[w] != prefix.words[w]) return false;
  }
  return rest == 0 || ((words[whole] ^ prefix.words[whole]) >> (64 - 8 * rest)) == 0;
}

ImportList::ImportList() {
  Clear();
}

void ImportList::Clear() {
  static_assert(std::is_trivially_destructible_v<Tree::value_type>);
  arena_.release();
  order_ = std::pmr::polymorphic_allocator<>(&arena_).new_object<Tree>();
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
  held_.reserve(users);
}

bool ImportList::Insert(const ImportEntry& entry, bool prefixMeets) {
  const NameKey key(entry.Name());
  // Every held name that begins with the key sorts at or just after it. A
  // database in name order, as the manager keeps it, appends at the end.
  auto next =
      !order_->empty() && order_->rbegin()->first < key ? order_->end() : order_->lower_bound(key);
  if (next != order_->end()) {
    if (next->first == key) return false;
    if (prefixMeets && next->first.StartsWith(key)) return false;
  }
  order_->emplace_hint(next, key, static_cast<std::uint32_t>(held_.size()));
  held_.push_back(entry);
  return true;
}

}  // namespace importer
