#pragma once
// What a dry run lists: one line per thing the run would do to a user, in the
// order the run does them - mended, then added, refreshed, renewed, moved to
// basic security, marked deleted - so that the lines of each action are as many as
// its count says.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace converter {

// kMend: the BBS's year overflow taken out of his record, before the rest.
enum class ListedAction { kAdd, kRefresh, kRenew, kDemote, kDelete, kMend };

struct ListedUser {
  std::string name;
  std::int32_t record = 0;  // in USERS.BBS, from 1; 0 for a user to be added
  ListedAction action = ListedAction::kAdd;
  // Before and after, as USERS.BBS keeps them; a user to be added has no
  // "before".
  std::uint16_t securityBefore = 0, securityAfter = 0;
  std::string subDateBefore, subDateAfter;
};

// A dry run of a large site lists most of its users: the lines wait in
// memory for the final screen, so each is kept in a few dozen bytes - its
// fields packed one after the other in large blocks - rather than as a
// ListedUser with three strings of its own.
class ConversionList {
 public:
  void Add(const ListedUser& user);
  std::size_t Size() const { return size_; }

  // The users in the order they were added, each made again from its bytes.
  class Iterator {
   public:
    using value_type = ListedUser;
    using difference_type = std::ptrdiff_t;
    Iterator() = default;
    ListedUser operator*() const;
    Iterator& operator++();
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) {
      return a.block_ == b.block_ && a.at_ == b.at_;
    }

   private:
    friend class ConversionList;
    Iterator(const ConversionList* list, std::size_t block) : list_(list), block_(block) {}
    const ConversionList* list_ = nullptr;
    std::size_t block_ = 0;
    std::size_t at_ = 0;
  };
  struct Range {
    Iterator first, last;
    Iterator begin() const { return first; }
    Iterator end() const { return last; }
  };
  Range Users() const { return {Iterator(this, 0), Iterator(this, blocks_.size())}; }

 private:
  static constexpr std::size_t kBlockBytes = std::size_t(1) << 20;
  // Each block is filled up to its capacity and never grown beyond it, so
  // that no user's bytes ever move.
  std::vector<std::vector<std::uint8_t>> blocks_;
  std::vector<std::uint8_t> scratch_;
  std::size_t size_ = 0;
};

std::string_view ActionName(ListedAction action);

// One line, plain CP437 text in columns: the name (35 wide), the record
// number (counted from 0) or "new", the action, security and subscription date as
// "old -> new" ("-" for what a new user did not have).
std::string ListLine(const ListedUser& user);

}  // namespace converter
