/*
 * Checks the order in which the list hands out its names and which of two clashing users it keeps.
 * InsertSorted refuses only a name equal after upper-casing, while InsertSortedCut also refuses a
 * 25-character name that a longer held name begins with.
 */
#include "importer/import_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace importer {
namespace {

ImportNode Node(const std::string& name, std::uint16_t security = 0) {
  ImportNode node;
  node.name = name;
  node.security = security;
  return node;
}

std::vector<std::string> Names(const ImportList& list) {
  std::vector<std::string> names;
  list.ForEachInOrder([&](const ImportNode& n) { names.push_back(n.name); });
  return names;
}

TEST(ImportList, KeepsUpperCasedByteOrderWithPrefixesFirst) {
  ImportList list;
  for (const char* name : {"bob", "\xE9mile", "Ann Smith", "ann", "[x]", "Zed", "anna", "1st"}) {
    EXPECT_TRUE(list.InsertSorted(Node(name))) << name;
  }
  // "[" lies between "Z" and "a"; upper-casing puts "ann" before "Zed" and
  // "[x]" after it; bytes above 127 come last.
  EXPECT_EQ(Names(list), (std::vector<std::string>{"1st", "ann", "Ann Smith", "anna", "bob", "Zed",
                                                   "[x]", "\xE9mile"}));
}

TEST(ImportList, FirstOfEqualUpperCasedNamesWins) {
  ImportList list;
  EXPECT_TRUE(list.InsertSorted(Node("john smith", 1)));
  EXPECT_FALSE(list.InsertSorted(Node("JOHN SMITH", 2)));
  // The securities 1, 2 and 3 tell the entries apart, so the check below also proves that a
  // refused insert leaves the held entry as it was.
  EXPECT_FALSE(list.InsertSortedCut(Node("John Smith", 3)));
  ASSERT_EQ(list.Size(), 1u);
  list.ForEachInOrder([](const ImportNode& n) {
    EXPECT_EQ(n.name, "john smith");
    EXPECT_EQ(n.security, 1);
  });
}

TEST(ImportList, CutNameMeetsLongerHeldNamesThatBeginWithIt) {
  const std::string base = "Abcdefghij Klmnopqrst Uvw";  // 25
  // With 25 characters inserted, a held name of 28 that begins with them is a clash. With 24 there
  // is none, and a held name that differs in the 25th character, Q against w, is none either.
  struct Case {
    std::string held, inserted;
    bool taken;
  } cases[] = {
      {base + "xyz", base, false},
      {base + "%7%", "abcdefghij klmnopqrst uvw", false},
      {base + "xyz", base.substr(0, 24), true},  // shorter names were not cut
      {base.substr(0, 24) + "Q", base, true},
      {"Zzz", base, true},
  };
  for (const Case& c : cases) {
    ImportList list;
    ASSERT_TRUE(list.InsertSorted(Node(c.held)));
    EXPECT_EQ(list.InsertSortedCut(Node(c.inserted)), c.taken) << c.held << " / " << c.inserted;
  }
  // Among the existing users a long name and its first 25 characters coexist.
  ImportList list;
  // The longer name goes in first, the arrival order in which InsertSortedCut would refuse the
  // second.
  EXPECT_TRUE(list.InsertSorted(Node(base + "%12%")));
  EXPECT_TRUE(list.InsertSorted(Node(base)));
}

}  // namespace
}  // namespace importer
