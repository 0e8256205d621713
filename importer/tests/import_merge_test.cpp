// The sort and merge of the import against ImportList, which takes the users
// one at a time into its tree: the same users of USERS.NEW in the same order,
// on inputs made to meet every rule (equal names in other case, cut names
// that begin longer stored ones, databases out of order, two parts).

#include "importer/import_merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "importer/import_list.h"

namespace importer {
namespace {

struct Input {
  std::vector<ImportEntry> stored;
  std::vector<ImportEntry> bbs;  // named; a name of kImportNameLength is cut
  std::vector<bool> cut;         // the BBS name was longer before the import cut it
};

// Few letters in both cases, so that names meet: equal, one the other's
// beginning, cut to the length of a BBS name.
std::string RandomName(std::mt19937& random, std::size_t length) {
  static const char kLetters[] = "aAbB \xE9";
  std::string name;
  for (std::size_t i = 0; i < length; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
  return name;
}

ImportEntry Entry(const std::string& name, std::uint16_t security) {
  ImportEntry entry;
  entry.SetName(name);
  entry.security = security;
  entry.subDate = security % 3 == 0 ? 0 : 20300101;
  return entry;
}

Input RandomInput(unsigned seed, std::size_t stored, std::size_t bbs, bool storedInOrder) {
  std::mt19937 random(seed);
  Input input;
  std::uint16_t serial = 0;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < stored; ++i) {
    names.push_back(RandomName(random, 20 + random() % 16));
    input.stored.push_back(Entry(names.back(), serial++));
  }
  if (storedInOrder) {
    ImportList list;
    for (const ImportEntry& entry : input.stored) list.InsertSorted(entry);
    input.stored.clear();
    list.ForEachEntryInOrder([&](const ImportEntry& entry) { input.stored.push_back(entry); });
  }
  for (std::size_t i = 0; i < bbs; ++i) {
    // Some begin a stored name, some are stored names in other case, the
    // rest are new; cut when they reach the length of the import.
    std::string name = RandomName(random, 20 + random() % 10);
    if (!names.empty() && random() % 3 == 0) {
      name = names[random() % names.size()];
      for (char& c : name) c = random() % 2 ? static_cast<char>(c ^ 0x20) : c;
    }
    const bool cut = name.size() > kImportNameLength;
    input.bbs.push_back(Entry(name.substr(0, std::min(name.size(), kImportNameLength)), serial++));
    input.cut.push_back(cut);
  }
  return input;
}

struct Result {
  std::vector<std::pair<std::string, std::uint16_t>> users;
  ImportMerge::Taken taken;
};

Result ThroughTheList(const Input& input) {
  ImportList list;
  Result result;
  for (const ImportEntry& entry : input.stored) list.InsertSorted(entry);
  for (std::size_t i = 0; i < input.bbs.size(); ++i) {
    if (!list.InsertSortedCut(input.bbs[i])) continue;
    ++result.taken.users;
    if (input.cut[i]) ++result.taken.cutNames;
    if (input.bbs[i].subDate == 0) ++result.taken.undated;
  }
  list.ForEachEntryInOrder([&](const ImportEntry& entry) {
    result.users.emplace_back(std::string(entry.Name()), entry.security);
  });
  return result;
}

Result ThroughTheMerge(const Input& input, bool twoParts) {
  ImportMerge merge;
  for (const ImportEntry& entry : input.stored) merge.AddStored(entry);
  if (twoParts) {
    merge.StartBbsUsers(input.bbs.size(), true);
    for (int part = 0; part < ImportMerge::kParts; ++part) {
      const std::size_t end = part == 0 ? merge.PartStart(1) : input.bbs.size();
      for (std::size_t i = merge.PartStart(part); i < end; ++i) {
        merge.PutBbsUser(part, static_cast<std::uint32_t>(i), input.bbs[i], input.cut[i]);
      }
      merge.SortPart(part);
    }
  } else {
    for (std::size_t i = 0; i < input.bbs.size(); ++i) merge.AddBbsUser(input.bbs[i], input.cut[i]);
    merge.SortPart(0);
  }
  Result result;
  result.taken = merge.Merge([&](const ImportEntry& entry) {
    result.users.emplace_back(std::string(entry.Name()), entry.security);
  });
  return result;
}

TEST(ImportMerge, TakesTheUsersTheListTakesInItsOrder) {
  struct Case {
    const char* what;
    std::size_t stored, bbs;
    bool storedInOrder, twoParts;
  } cases[] = {
      {"database in order, one part", 300, 600, true, false},
      {"database in order, two parts", 300, 601, true, true},
      {"database out of order", 300, 600, false, true},
      {"no database", 0, 500, true, true},
      {"no BBS users", 400, 0, false, false},
      {"one BBS user in two parts", 50, 1, true, true},
  };
  for (const Case& c : cases) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
      const Input input = RandomInput(seed, c.stored, c.bbs, c.storedInOrder);
      const Result expected = ThroughTheList(input);
      const Result got = ThroughTheMerge(input, c.twoParts);
      ASSERT_EQ(got.users, expected.users) << c.what << ", seed " << seed;
      EXPECT_EQ(got.taken.users, expected.taken.users) << c.what << ", seed " << seed;
      EXPECT_EQ(got.taken.cutNames, expected.taken.cutNames) << c.what << ", seed " << seed;
      EXPECT_EQ(got.taken.undated, expected.taken.undated) << c.what << ", seed " << seed;
    }
  }
}

}  // namespace
}  // namespace importer
