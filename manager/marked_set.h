#pragma once
// The record numbers of the users marked in the users list, ascending, each
// once. A sorted array: a page draw asks about eighteen numbers and finds each
// by halving, however many are marked, and a million marks take four bytes
// each.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace manager {

class MarkedSet {
 public:
  using const_iterator = std::vector<std::int32_t>::const_iterator;

  MarkedSet() = default;
  // In any order; a number given twice is kept once.
  MarkedSet(std::initializer_list<std::int32_t> numbers);

  bool empty() const { return numbers_.empty(); }
  std::size_t size() const { return numbers_.size(); }
  const_iterator begin() const { return numbers_.begin(); }
  const_iterator end() const { return numbers_.end(); }

  bool Contains(std::int32_t number) const;
  // Marks the number, or unmarks it when it was marked.
  void Toggle(std::int32_t number);
  // Exactly 0 .. count-1.
  void MarkAll(std::int32_t count);
  // `numbers` ascending, each once; numbers already marked stay marked once.
  void AddAscending(const std::vector<std::int32_t>& numbers);
  // Record `from` has moved to `to`, and the records between them one place
  // towards where it was: every mark stays with its user.
  void FollowMove(std::int32_t from, std::int32_t to);
  // Takes out every number below `number`.
  void EraseBelow(std::int64_t number);
  void Clear();

  friend bool operator==(const MarkedSet&, const MarkedSet&) = default;

 private:
  std::vector<std::int32_t> numbers_;
};

}  // namespace manager
