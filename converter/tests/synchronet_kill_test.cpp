// A store killed while it adds users (SIGKILL, between any two writes or in
// the middle of one) leaves a base the next run reads right and completes:
// at most one name.dat slot ahead of user.tab's whole records, which the
// next addition of that user fills.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "converter/synchronet/synchronet_store.h"
#include "converter/tests/synchronet_fixture.h"
#include "test-support/temp_directory.h"

namespace converter::testing {
namespace {

using synchronet::SynchronetStore;
using testsupport::ReadFileBytes;

constexpr int kNewUsers = 2000;

std::string NewName(int i) {
  return "Newcomer " + std::to_string(i);
}

void AddAll(const synchronet::SettingsRead& read) {
  SynchronetStore store;
  synchronet::StoreOptions options;
  options.now = synchronet::ParseDate("20270105T120000Z");
  ASSERT_EQ(store.Open(*read.settings, read.main, options), "");
  for (int i = 0; i < kNewUsers; ++i) {
    if (store.FindUser(NewName(i)).record != 0) continue;
    SiteUser user;
    user.name = NewName(i);
    user.password = "PW";
    user.security = 10;
    store.AddUser(user);
  }
  store.Commit();
}

// Every slot names its own record, and each newcomer is there once.
void ExpectSound(const SynchronetSite& site) {
  const std::string tab = ReadFileBytes(site.UserTab());
  const std::string names = ReadFileBytes(site.NameDat());
  ASSERT_EQ(tab.size() % 1000, 0u);
  ASSERT_EQ(names.size() / 27, tab.size() / 1000);
  std::set<std::string> seen;
  for (std::size_t n = 0; n < tab.size() / 1000; ++n) {
    const std::string record = tab.substr(n * 1000, 1000);
    const std::size_t idEnd = record.find('\t');
    const std::string alias = record.substr(idEnd + 1, record.find('\t', idEnd + 1) - idEnd - 1);
    EXPECT_EQ(record.back(), '\n');
    EXPECT_EQ(names.substr(n * 27, 27), NameSlotBytes(alias)) << n + 1;
    EXPECT_TRUE(seen.insert(alias).second) << alias;
  }
  for (int i = 0; i < kNewUsers; ++i) EXPECT_EQ(seen.count(NewName(i)), 1u) << NewName(i);
}

TEST(SynchronetKill, ARunKilledWhileAddingIsCompletedByTheNext) {
  // Killed once name.dat has grown to so many slots: somewhere among the
  // writes of the additions around it.
  int cut = 0;
  for (std::uintmax_t slots : {2u, 300u, 1000u}) {
    SynchronetSite site({{{{UserField::kAlias, "Sysop"}, {UserField::kLevel, "99"}}}});
    const synchronet::SettingsRead read = site.Settings();
    ASSERT_TRUE(read.settings);
    const pid_t child = fork();
    if (child == 0) {
      AddAll(read);
      _exit(0);
    }
    std::error_code error;
    while (std::filesystem::file_size(site.NameDat(), error) < slots * 27) {
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    const std::string tab = ReadFileBytes(site.UserTab());
    const std::string names = ReadFileBytes(site.NameDat());
    // A kill can cut the write of the last record (or slot) part-way: the
    // whole ones are what the BBS counts, and the next addition writes over
    // the rest.
    EXPECT_LE(names.size() / 27, tab.size() / 1000 + 1) << slots;
    if (names.size() / 27 <= std::size_t(kNewUsers)) ++cut;
    AddAll(read);
    ExpectSound(site);
  }
  EXPECT_GT(cut, 0) << "every run ended before its kill";
}

TEST(SynchronetKill, ASlotAheadOfItsRecordIsNoUserYetAndIsFilledByHisAddition) {
  SynchronetSite site({{{{UserField::kAlias, "Sysop"}}}, {{{UserField::kAlias, "Bob"}}}});
  testsupport::WriteFileBytes(site.NameDat(),
                              ReadFileBytes(site.NameDat()) + NameSlotBytes("Carol Kim"));
  const synchronet::SettingsRead read = site.Settings();
  SynchronetStore store;
  ASSERT_EQ(store.Open(*read.settings, read.main), "");
  EXPECT_EQ(store.FindUser("Carol Kim").record, 0);
  EXPECT_EQ(store.FindUser("Carol Kim").fit, NameFit::kFits);
  SiteUser carol;
  carol.name = "Carol Kim";
  carol.password = "PW";
  EXPECT_EQ(store.AddUser(carol), 3);
  EXPECT_EQ(store.FindUser("carol kim").record, 3);
  EXPECT_EQ(ReadFileBytes(site.NameDat()).size(), 3u * 27);
  EXPECT_EQ(ReadFileBytes(site.UserTab()).size(), 3u * 1000);
}

}  // namespace
}  // namespace converter::testing
