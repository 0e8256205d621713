/*
 * Gathers the users of both files and brings each set into name order for the single pass of
 * Merge. Stored users are checked for order as they arrive and sorted only if that check failed.
 * BBS users stay put by record number while small entries of key and number are sorted for them. A
 * part must be filled before SortPart runs on it.
 */
#include "importer/import_merge.h"

#include <algorithm>

namespace importer {

namespace {

struct SortBefore {
  bool operator()(const ImportMerge::SortEntry& a, const ImportMerge::SortEntry& b) const {
    return Before(a, b);
  }
};

}  // namespace

void ImportMerge::AddStored(const ImportEntry& entry) {
  if (storedInOrder_) {
    const NameKey key(entry);
    // A repeated name fails this test too, as the key must be strictly greater; SortStored then
    // drops the repeat. After the first failure no more keys are built here.
    storedInOrder_ = stored_.empty() || lastStored_ < key;
    lastStored_ = key;
  }
  stored_.push_back(entry);
}

void ImportMerge::StartBbsUsers(std::size_t count, bool twoParts) {
  bbs_.resize(count);
  flags_.assign(count, 0);
  // Five records in two parts give a split_ of 2: records 0 and 1 in part 0, records 2 to 4 in
  // part 1.
  split_ = twoParts ? count / 2 : count;
  parts_[0].reserve(split_);
  parts_[1].reserve(count - split_);
}

void ImportMerge::PutBbsUser(int part, std::uint32_t at, const ImportEntry& entry, bool cutName) {
  parts_[static_cast<std::size_t>(part)].push_back({NameKey(entry), at});
  // Both vectors already have their full size, so threads filling different parts write different
  // elements and nothing moves under them.
  bbs_[at] = entry;
  flags_[at] = cutName ? kCut : 0;
}

void ImportMerge::AddBbsUser(const ImportEntry& entry, bool cutName) {
  const auto at = static_cast<std::uint32_t>(bbs_.size());
  bbs_.emplace_back();
  flags_.push_back(0);
  split_ = bbs_.size();
  PutBbsUser(0, at, entry, cutName);
}

void ImportMerge::SortPart(int part) {
  std::vector<SortEntry>& entries = parts_[static_cast<std::size_t>(part)];
  std::sort(entries.begin(), entries.end(), SortBefore());
  std::vector<ImportEntry>& sorted = sorted_[static_cast<std::size_t>(part)];
  sorted.clear();
  sorted.reserve(entries.size());
  // Merge reads parts_ and sorted_ with the same index, so the two must stay in step.
  for (const SortEntry& entry : entries) sorted.push_back(bbs_[entry.at]);
}

void ImportMerge::Clear() {
  stored_ = {};
  storedInOrder_ = true;
  lastStored_ = NameKey();
  bbs_ = {};
  flags_ = {};
  split_ = 0;
  parts_ = {};
  sorted_ = {};
}

// A database out of order (edited by hand, or damaged) is sorted the same
// way, the first of equal names kept.
void ImportMerge::SortStored() {
  if (storedInOrder_) return;
  std::vector<SortEntry> order;
  order.reserve(stored_.size());
  for (std::size_t i = 0; i < stored_.size(); ++i) {
    order.push_back({NameKey(stored_[i]), static_cast<std::uint32_t>(i)});
  }
  std::sort(order.begin(), order.end(), SortBefore());
  std::vector<ImportEntry> sorted;
  sorted.reserve(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i > 0 && order[i - 1].key == order[i].key) continue;
    sorted.push_back(stored_[order[i].at]);
  }
  stored_ = std::move(sorted);
  storedInOrder_ = true;
}

}  // namespace importer
