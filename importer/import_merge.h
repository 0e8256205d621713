#pragma once
// The users of USERS.NEW from those of the two input files, in ascending order
// of their upper-cased names, each name once: the rules of ImportList (the
// first of equal names wins; a cut BBS name meets a held longer name that
// begins with it), reached by sorting and one pass instead of a search per
// user. USERS.TDB comes in name order already, so only the BBS users are
// sorted: in two parts of the file, each on a thread of its own where the
// machine has two cores, merged as USERS.NEW is written.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "importer/import_node.h"
#include "importer/name_tree.h"

namespace importer {

class ImportMerge {
 public:
  struct SortEntry {
    NameKey key;
    std::uint32_t at = 0;  // the record's number in USERS.BBS
  };
  // The user by record number, his sort entry, and his copy in name order.
  static constexpr std::size_t kBytesPerUser = 2 * sizeof(ImportEntry) + sizeof(SortEntry) + 1;
  static constexpr int kParts = 2;

  // A user of USERS.TDB, in the order of the file.
  void AddStored(const ImportEntry& entry);
  void ReserveStored(std::size_t count) { stored_.reserve(count); }

  // Room for the `count` records of USERS.BBS. Record `at` goes into part 0
  // below PartStart(1) and into part 1 from it on; one thread may fill each
  // part, and each part's records come in the order of the file.
  void StartBbsUsers(std::size_t count, bool twoParts);
  std::size_t PartStart(int part) const { return part == 0 ? 0 : split_; }
  // A named user of record `at`; `cutName` when his name was longer than the
  // importer holds.
  void PutBbsUser(int part, std::uint32_t at, const ImportEntry& entry, bool cutName);
  // Once a part is complete, on its thread: its entries sorted, and its
  // users copied in that order, so that the merge reads them one after the
  // other instead of each from elsewhere.
  void SortPart(int part);
  // A BBS user appended at the end of part 0, for a file read by one thread.
  void AddBbsUser(const ImportEntry& entry, bool cutName);

  std::size_t StoredCount() const { return stored_.size(); }
  // Users held so far, of both files.
  std::size_t Held() const { return stored_.size() + parts_[0].size() + parts_[1].size(); }

  struct Taken {
    std::int64_t users = 0;     // BBS users taken into USERS.NEW
    std::int64_t cutNames = 0;  // of them, with a cut name
    std::int64_t undated = 0;   // of them, without a subscription date
  };
  // visit(const ImportEntry&) for every user of USERS.NEW in name order,
  // once the parts are sorted. Once only.
  template <typename Visit>
  Taken Merge(Visit visit);

  void Clear();

 private:
  static constexpr std::uint8_t kCut = 1;
  void SortStored();
  // The part of the next BBS user of the two sorted parts, in the order of
  // Before; -1 when there is none.
  int NextPart(const std::array<std::size_t, kParts>& next) const;

  std::vector<ImportEntry> stored_;
  bool storedInOrder_ = true;  // each name above the one before it
  NameKey lastStored_;
  std::vector<ImportEntry> bbs_;     // by record number
  std::vector<std::uint8_t> flags_;  // by record number
  std::size_t split_ = 0;
  std::array<std::vector<SortEntry>, kParts> parts_;
  std::array<std::vector<ImportEntry>, kParts> sorted_;  // the users of parts_
};

// Equal names in the order of their file, so that the first is found first.
inline bool Before(const ImportMerge::SortEntry& a, const ImportMerge::SortEntry& b) {
  const bool less = a.key < b.key, same = a.key == b.key;
  return less | (same & (a.at < b.at));
}

inline int ImportMerge::NextPart(const std::array<std::size_t, kParts>& next) const {
  const bool more0 = next[0] < parts_[0].size(), more1 = next[1] < parts_[1].size();
  if (!more0 && !more1) return -1;
  return !more0 || (more1 && Before(parts_[1][next[1]], parts_[0][next[0]])) ? 1 : 0;
}

template <typename Visit>
ImportMerge::Taken ImportMerge::Merge(Visit visit) {
  SortStored();
  Taken taken;
  std::size_t s = 0;
  NameKey storedKey;
  if (!stored_.empty()) storedKey = NameKey(stored_[0]);
  std::array<std::size_t, kParts> next{};
  const SortEntry* last = nullptr;
  for (int part = NextPart(next); part >= 0; part = NextPart(next)) {
    const auto p = static_cast<std::size_t>(part);
    const SortEntry* entry = &parts_[p][next[p]];
    const ImportEntry& user = sorted_[p][next[p]];
    ++next[p];
    // Of equal names the first in the file comes first and is the only one
    // that can be taken.
    const bool again = last != nullptr && last->key == entry->key;
    last = entry;
    if (again) continue;
    while (s < stored_.size() && storedKey < entry->key) {
      visit(stored_[s]);
      if (++s < stored_.size()) storedKey = NameKey(stored_[s]);
    }
    // Every held name that begins with the BBS name sorts at or just after
    // it, and only a stored one can be longer than a cut name.
    const bool cut = user.nameLength >= kImportNameLength;
    if (s < stored_.size() &&
        (storedKey == entry->key || (cut && storedKey.StartsWith(entry->key)))) {
      continue;
    }
    visit(user);
    ++taken.users;
    if ((flags_[entry->at] & kCut) != 0) ++taken.cutNames;
    if (user.subDate == 0) ++taken.undated;
  }
  for (; s < stored_.size(); ++s) visit(stored_[s]);
  return taken;
}

}  // namespace importer
