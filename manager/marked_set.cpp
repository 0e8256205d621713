/*
 * Keeps the marked record numbers in one sorted vector without repeats. Lookup, insertion, merging
 * and cutting off the low end all search by that order, so every change has to leave the vector
 * sorted before it returns.
 */
#include "manager/marked_set.h"

#include <algorithm>
#include <iterator>

namespace manager {

MarkedSet::MarkedSet(std::initializer_list<std::int32_t> numbers) : numbers_(numbers) {
  std::sort(numbers_.begin(), numbers_.end());
  // unique drops only neighbouring repeats, so the sort has to come first.
  numbers_.erase(std::unique(numbers_.begin(), numbers_.end()), numbers_.end());
}

bool MarkedSet::Contains(std::int32_t number) const {
  return std::binary_search(numbers_.begin(), numbers_.end(), number);
}

void MarkedSet::Toggle(std::int32_t number) {
  // The place found serves both as the test for a mark and as the spot where a new one keeps the
  // order.
  const auto at = std::lower_bound(numbers_.begin(), numbers_.end(), number);
  if (at != numbers_.end() && *at == number) {
    numbers_.erase(at);
  } else {
    numbers_.insert(at, number);
  }
}

void MarkedSet::MarkAll(std::int32_t count) {
  // A negative count empties the set.
  numbers_.resize(static_cast<std::size_t>(std::max(count, 0)));
  for (std::size_t i = 0; i < numbers_.size(); ++i) numbers_[i] = static_cast<std::int32_t>(i);
}

void MarkedSet::AddAscending(const std::vector<std::int32_t>& numbers) {
  if (numbers.empty()) return;
  if (numbers_.empty()) {
    numbers_ = numbers;
    return;
  }
  std::vector<std::int32_t> merged;
  merged.reserve(numbers_.size() + numbers.size());
  std::set_union(numbers_.begin(), numbers_.end(), numbers.begin(), numbers.end(),
                 std::back_inserter(merged));
  numbers_ = std::move(merged);
}

void MarkedSet::FollowMove(std::int32_t from, std::int32_t to) {
  // Moving 2 to 5 with 2, 3 and 6 marked gives 5, 2, 6, sorted to 2, 5, 6; no two marks can meet.
  for (std::int32_t& n : numbers_) {
    if (n == from) {
      n = to;
    } else if (from < to && n > from && n <= to) {
      --n;
    } else if (to < from && n >= to && n < from) {
      ++n;
    }
  }
  // Only the moved number can stand out of order.
  std::sort(numbers_.begin(), numbers_.end());
}

void MarkedSet::EraseBelow(std::int64_t number) {
  const auto end = std::lower_bound(numbers_.begin(), numbers_.end(), number,
                                    [](std::int32_t n, std::int64_t bound) { return n < bound; });
  numbers_.erase(numbers_.begin(), end);
}

void MarkedSet::Clear() {
  numbers_.clear();
  numbers_.shrink_to_fit();
}

}  // namespace manager
