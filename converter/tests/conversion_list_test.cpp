// A dry run's list keeps its users packed; each comes back as it was added,
// in the order it was added, whatever its texts hold.

#include "converter/conversion_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace converter {
namespace {

void ExpectSame(const ListedUser& a, const ListedUser& b) {
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.record, b.record);
  EXPECT_EQ(a.action, b.action);
  EXPECT_EQ(a.securityBefore, b.securityBefore);
  EXPECT_EQ(a.securityAfter, b.securityAfter);
  EXPECT_EQ(a.subDateBefore, b.subDateBefore);
  EXPECT_EQ(a.subDateAfter, b.subDateAfter);
  EXPECT_EQ(ListLine(a), ListLine(b));
}

TEST(ConversionList, UsersComeBackAsAddedAtTheEdgesOfEveryField) {
  const std::string every = [] {
    std::string s;
    for (int c = 0; c < 256; ++c) s.push_back(char(c));
    return s;
  }();
  const std::vector<ListedUser> users = {
      {"John Smith", 12, ListedAction::kRefresh, 20, 30, "01-01-20", "01-05-28"},
      {"", 0, ListedAction::kAdd, 0, 65535, "", "12-31-99"},
      {std::string(35, 'x'), std::numeric_limits<std::int32_t>::max(), ListedAction::kMend, 65535,
       0, "00-00-00", "00-00-00"},
      {every, -1, ListedAction::kDelete, 1, 2, std::string(127, 'd'), std::string(128, 'e')},
      {std::string(20000, 'n'), 1, ListedAction::kDemote, 3, 4, "a", ""},
      {"Last One", 7, ListedAction::kRenew, 5, 6, "06-30-27", "06-30-28"},
  };
  ConversionList list;
  for (const ListedUser& user : users) list.Add(user);
  EXPECT_EQ(list.Size(), users.size());
  std::size_t i = 0;
  for (const ListedUser& user : list.Users()) {
    ASSERT_LT(i, users.size());
    SCOPED_TRACE(i);
    ExpectSame(user, users[i++]);
  }
  EXPECT_EQ(i, users.size());
}

// Enough users for several blocks of the list, one far larger than a block
// among them; none lost or changed where one block ends and the next begins.
TEST(ConversionList, ManyUsersCrossTheBlocksWhole) {
  ConversionList list;
  std::vector<ListedUser> users;
  for (int i = 0; i < 60000; ++i) {
    users.push_back({"User Number " + std::to_string(i), i + 1, ListedAction(i % 6),
                     std::uint16_t(i), std::uint16_t(i * 7), "01-01-20",
                     i == 30000 ? std::string(3 << 20, 'z') : "01-05-28"});
    list.Add(users.back());
  }
  std::size_t i = 0;
  for (const ListedUser& user : list.Users()) {
    ASSERT_LT(i, users.size());
    ASSERT_EQ(ListLine(user), ListLine(users[i])) << i;
    ++i;
  }
  EXPECT_EQ(i, users.size());
}

TEST(ConversionList, AnEmptyListHasNoUsers) {
  const ConversionList list;
  EXPECT_EQ(list.Size(), 0u);
  EXPECT_TRUE(list.Users().begin() == list.Users().end());
}

}  // namespace
}  // namespace converter
