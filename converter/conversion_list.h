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

class ConversionList {
 public:
  void Add(ListedUser user) { users_.push_back(std::move(user)); }
  const std::vector<ListedUser>& Users() const { return users_; }

 private:
  std::vector<ListedUser> users_;
};

std::string_view ActionName(ListedAction action);

// One line, plain CP437 text in columns: the name (35 wide), the record
// number (counted from 0) or "new", the action, security and subscription date as
// "old -> new" ("-" for what a new user did not have).
std::string ListLine(const ListedUser& user);

}  // namespace converter
