/*
 * Checks the ordering of NameKey against kit::UpperText, and NameTree against a std::map keyed by
 * upper-cased names. The values given to the tree are arrival numbers, so reading them in order
 * shows both the sorting and which of several equal names was kept. Insert leaves the decision on
 * duplicates to its callback, which returns true to refuse the key.
 */
#include "importer/name_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "kit/text_dates.h"

namespace importer {
namespace {

std::vector<std::uint32_t> Values(const NameTree& tree) {
  std::vector<std::uint32_t> values;
  tree.ForEachInOrder([&](const NameKey&, std::uint32_t v) { values.push_back(v); });
  return values;
}

// The next key is the first held one that is not below the new key, so an equal key can only be
// found there. It is null when the new key would go at the end.
bool RefuseEqual(const NameKey& key, const NameKey* next) {
  return next != nullptr && *next == key;
}

TEST(NameKey, UpperCasesEveryLetterAndNothingElse) {
  for (int c = 0; c < 256; ++c) {
    const std::string name = "x" + std::string(1, static_cast<char>(c)) + "y";
    EXPECT_EQ(NameKey(name), NameKey(kit::UpperText(name))) << c;
    // A byte that upper-casing changes has no place of its own: "xay" equals "xAy". The bytes left
    // over must sort strictly by their unsigned value.
    if (kit::UpperText(name) != name) continue;
    for (int d = c + 1; d < 256; ++d) {
      const std::string other = "x" + std::string(1, static_cast<char>(d)) + "y";
      if (kit::UpperText(other) == other) {
        EXPECT_LT(NameKey(name), NameKey(other)) << c << " " << d;
      }
    }
  }
}

TEST(NameKey, PrefixesComeFirstAndCountTheirLength) {
  EXPECT_LT(NameKey("ABC"), NameKey("abc d"));
  // These names differ only by a trailing zero byte, so zero padding compared without the length
  // would make them equal.
  EXPECT_LT(NameKey("ABC"), NameKey(std::string("ABC\0", 4)));
  EXPECT_LT(NameKey(std::string(34, 'Z')), NameKey(std::string(35, 'Z')));
  // A key holds 35 characters; what follows them does not count, so 40 and 35 letters give the
  // same key.
  EXPECT_EQ(NameKey(std::string(40, 'q')), NameKey(std::string(35, 'Q')));
  EXPECT_TRUE(NameKey("Jane Doe%12%").StartsWith(NameKey("JANE DOE")));
  EXPECT_FALSE(NameKey("Jane Do").StartsWith(NameKey("JANE DOE")));
  EXPECT_FALSE(NameKey("Jane Dof").StartsWith(NameKey("JANE DOE")));
}

// Every way keys arrive, at sizes around one node and well beyond three
// levels: the same winners and order as a plain ordered map.
TEST(NameTree, GivesWhatAnOrderedMapGivesForAnyArrivalOrder) {
  enum class Order { kAscending, kDescending, kRandom, kRandomWithRepeats };
  struct Case {
    Order order;
    int count;
  } cases[] = {
      {Order::kAscending, 1},   {Order::kAscending, 33},     {Order::kAscending, 40000},
      {Order::kDescending, 32}, {Order::kDescending, 40000}, {Order::kRandom, 31},
      {Order::kRandom, 1100},   {Order::kRandom, 40000},     {Order::kRandomWithRepeats, 40000},
  };
  for (const Case& c : cases) {
    std::vector<std::string> names;
    // Seeding with the count gives each case the same numbers on every run, so a failure can be
    // repeated.
    std::mt19937 random(static_cast<unsigned>(c.count));
    for (int i = 0; i < c.count; ++i) {
      // 40000 draws from 9000 numbers force at least 31000 repeats, many of them in the other
      // letter case.
      const int n = c.order == Order::kRandomWithRepeats ? static_cast<int>(random() % 9000) : i;
      char name[32];
      (void)std::snprintf(name, sizeof name, random() % 2 ? "user %06d" : "USER %06d", n);
      names.push_back(name);
    }
    if (c.order == Order::kDescending) std::reverse(names.begin(), names.end());
    if (c.order == Order::kRandom) std::shuffle(names.begin(), names.end(), random);

    NameTree tree;
    std::map<std::string, std::uint32_t> reference;
    for (std::uint32_t v = 0; v < names.size(); ++v) {
      const NameKey key(names[v]);
      const bool taken =
          tree.Insert(key, v, [&](const NameKey* next) { return RefuseEqual(key, next); });
      // emplace keeps the first entry and reports false for a later equal one, which is the rule
      // RefuseEqual gives the tree.
      EXPECT_EQ(taken, reference.emplace(kit::UpperText(names[v]), v).second) << names[v];
    }
    std::vector<std::uint32_t> expected;
    expected.reserve(reference.size());
    for (const auto& [name, v] : reference) expected.push_back(v);
    EXPECT_EQ(tree.Size(), expected.size()) << c.count;
    EXPECT_EQ(Values(tree), expected) << c.count;
  }
}

TEST(NameTree, HandsTheRefusalTheNextKeyAcrossNodesAndNoneAtTheEnd) {
  NameTree tree;
  std::vector<std::string> held;
  // Holds the 1000 even numbers from k10000 to k11998. All have five digits, so text order is
  // number order.
  for (int i = 0; i < 2000; i += 2) held.push_back("k" + std::to_string(10000 + i));
  std::mt19937 random(3);
  std::shuffle(held.begin(), held.end(), random);
  for (std::uint32_t v = 0; v < held.size(); ++v) {
    ASSERT_TRUE(tree.Insert(NameKey(held[v]), v, [](const NameKey*) { return false; }));
  }
  for (int i = 1; i < 2000; i += 2) {
    // Each odd number falls between two held keys: for i = 1, k10001 is offered and k10002 must be
    // next. For i = 1999 nothing held follows k11999, so the callback must get null.
    const NameKey next = i + 1 < 2000 ? NameKey("k" + std::to_string(10001 + i)) : NameKey();
    EXPECT_FALSE(tree.Insert(NameKey("k" + std::to_string(10000 + i)), 0, [&](const NameKey* n) {
      EXPECT_EQ(n == nullptr, i + 1 >= 2000) << i;
      if (n != nullptr) {
        EXPECT_EQ(*n, next) << i;
      }
      // Refusing each key keeps the tree unchanged, so later rounds still see only even numbers
      // and the size stays 1000.
      return true;
    }));
  }
  EXPECT_EQ(tree.Size(), held.size());
  tree.Clear();
  EXPECT_EQ(tree.Size(), 0u);
  EXPECT_TRUE(Values(tree).empty());
}

}  // namespace
}  // namespace importer
