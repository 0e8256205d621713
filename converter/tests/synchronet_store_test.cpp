/*
 * Builds a small Synchronet site on disk, changes it through SynchronetStore and compares the
 * resulting file bytes with records the fixture builds. User n has record n of user.tab (1000
 * bytes) and slot n of name.dat (27 bytes), and the two must stay in step. OpenStore lays out the
 * site, reads its settings and opens the store under a fixed time. Tests that alter the site
 * afterwards either reopen the store or check that it notices the change by itself.
 */
#include "converter/synchronet/synchronet_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "converter/tests/synchronet_fixture.h"
#include "kit/text_dates.h"
#include "platform/io_error.h"
#include "test-support/temp_directory.h"

namespace converter::testing {
namespace {

using synchronet::SynchronetStore;
using testsupport::ReadFileBytes;
namespace fs = std::filesystem;

// The store's clock in these tests: stamps it writes can be compared exactly, and the ages of
// deleted users are counted from here.
const std::string kNow = "20270105T120000Z";

// User numbers start at 1, file offsets at 0: user 2 is bytes 1000-1999.
std::string Record(const std::string& file, std::int32_t n) {
  return ReadFileBytes(file).substr(std::size_t(n - 1) * 1000, 1000);
}

std::string Slot(const std::string& file, std::int32_t n) {
  return ReadFileBytes(file).substr(std::size_t(n - 1) * 27, 27);
}

// Users 1-5: a sysop, Bob Jones, a user deleted 60 days ago, one deleted
// yesterday, and Ann.
std::vector<FixtureUser> FiveUsers() {
  // The lowest bit of kMisc marks a deleted user. The "" after the fields of users 3 and 4 leaves
  // their name.dat slots blank, though their records keep the alias.
  return {
      {{{UserField::kAlias, "Sysop"}, {UserField::kLevel, "99"}, {UserField::kPass, "ROOT"}}},
      {{{UserField::kAlias, "Bob Jones"},
        {UserField::kName, "Robert Jones"},
        {UserField::kLocation, "Springfield"},
        {UserField::kMisc, "80"},
        {UserField::kPass, "OLDPASS"},
        {UserField::kLevel, "20"},
        {UserField::kExpire, "20271231T235959Z"},
        {UserField::kLastOn, "20270101T080000Z"},
        {UserField::kFlags1, "A" + std::string(25, ' ')}}},
      {{{UserField::kAlias, "Gone Long"},
        {UserField::kMisc, "1"},
        {UserField::kDelDate, "20261106T120000Z"}},
       ""},
      {{{UserField::kAlias, "Gone Lately"},
        {UserField::kMisc, "1"},
        {UserField::kDelDate, "20270104T120000Z"}},
       ""},
      {{{UserField::kAlias, "Ann"}, {UserField::kLevel, "10"}, {UserField::kPass, "X"}}},
  };
}

// SiteUser with the fields a case names, the others as a fresh one has them.
SiteUser User(std::string name, std::string password, std::uint16_t security = 10,
              kit::PackedDate subDate = 0) {
  SiteUser u;
  u.name = std::move(name);
  u.password = std::move(password);
  u.security = security;
  u.subDate = subDate;
  return u;
}
// The values for a WriteUser call. Only those named by the change flags count, so the zeros and
// empty strings passed for the rest must not reach the base.
SiteUser Changes(std::uint16_t security, kit::PackedDate subDate, std::string password,
                 bool deleted = false) {
  SiteUser u = User("", std::move(password), security, subDate);
  u.deleted = deleted;
  return u;
}
SiteUser Deleted(bool deleted) {
  return Changes(0, 0, "", deleted);
}

// 30 days lies between the ages of the two deleted users, 60 days and 1 day: user 3 may be taken
// again, user 4 not yet.
const std::string kMain = "[dir]\ndata = ../data/\ndeldays = 30\n";

// The order of the members matters: read is filled from site, so site must be declared before it,
// and the store is destroyed before the site it was opened on.
struct OpenStore {
  SynchronetSite site;
  synchronet::SettingsRead read;
  SynchronetStore store;
  explicit OpenStore(const std::vector<FixtureUser>& users = FiveUsers(),
                     const std::string& main = kMain, const std::string& extra = "",
                     int waitMilliseconds = 200)
      : site(users, main), read(site.Settings(extra)) {
    EXPECT_TRUE(read.settings) << read.error;
    options.lockWaitMilliseconds = waitMilliseconds;
    options.now = synchronet::ParseDate(kNow);
    // Open gives an empty string on success and otherwise the reason, which the failed comparison
    // prints.
    Reopen();
  }
  // After the test has laid out more of the site.
  void Reopen() { EXPECT_EQ(store.Open(*read.settings, read.main, options), ""); }
  synchronet::StoreOptions options;
};

TEST(SynchronetStore, FindsUsersTheWayTheLoginDoes) {
  OpenStore s;
  // Two comparisons at work. Finding a user ignores case but nothing else; the fit of a new name
  // also ignores blanks and punctuation. So "bob_jones" finds no one (record 0) yet collides with
  // Bob Jones, while "Bob Jone" lacks a letter and fits. Names may have 25 characters, not 26.
  struct Case {
    std::string name;
    std::int32_t record;
    NameFit fit;
  } cases[] = {
      {"Bob Jones", 2, NameFit::kFits},
      {"BOB JONES", 2, NameFit::kFits},
      {"bob jones", 2, NameFit::kFits},
      {"bob_jones", 0, NameFit::kCollides},
      {"Bob  Jones", 0, NameFit::kCollides},
      {"Bob Jone", 0, NameFit::kFits},
      {"Gone Long", 0, NameFit::kFits},  // a blank slot finds no one
      {"Ann", 5, NameFit::kFits},
      {"A.N.N.", 0, NameFit::kCollides},
      {std::string(25, 'z'), 0, NameFit::kFits},
      {std::string(26, 'z'), 0, NameFit::kTooLong},
      {"Tab\tName", 0, NameFit::kBadCharacters},
      {"Etx\x03Name", 0, NameFit::kBadCharacters},
  };
  for (const Case& c : cases) {
    const FoundUser found = s.store.FindUser(c.name);
    EXPECT_EQ(found.record, c.record) << c.name;
    EXPECT_EQ(found.fit, c.fit) << c.name;
  }
}

TEST(SynchronetStore, ReadsWhatTheDecisionsNeed) {
  OpenStore s;
  const SiteUser bob = s.store.ReadUser(2);
  EXPECT_EQ(bob.name, "Bob Jones");
  EXPECT_EQ(bob.security, 20);
  // The base keeps a time with the expiry, 235959Z; the store hands out the day alone.
  EXPECT_EQ(bob.subDate, kit::TextToDate("12-31-2027"));
  EXPECT_FALSE(bob.deleted);
  EXPECT_EQ(bob.password, "OLDPASS");
  EXPECT_TRUE(s.store.ReadUser(3).deleted);
  // The sysop's record has no expiry, which reads as date 0. Writing 0 empties the field again, as
  // the "no date" case below shows.
  EXPECT_EQ(s.store.ReadUser(1).subDate, 0);
  EXPECT_EQ(s.store.LevelFor(50), 20);
  EXPECT_EQ(s.store.ExpiredLevel(), 5);
}

// Each change writes the fields the facts name and leaves every other byte of
// the base as it was.
TEST(SynchronetStore, WritesOnlyTheFieldsAChangeNames) {
  // Passwords are stored in capitals and stamped with the time of the change. Deleting sets the
  // lowest bit of kMisc, 80 to 81, dates the record and blanks the slot, but leaves the alias in
  // user.tab.
  struct Case {
    const char* what;
    unsigned change;
    SiteUser user;
    UserFields fields;  // of Bob's record afterwards, beyond the fixture's
    std::string slot;   // of his name.dat slot afterwards
  } cases[] = {
      {"level", kChangeSecurity, Changes(90, 0, ""), {{UserField::kLevel, "90"}}, "Bob Jones"},
      {"renew",
       kChangeSecurity | kChangeSubDate | kChangePassword,
       Changes(10, kit::TextToDate("02-29-2028"), "NewPass7"),
       {{UserField::kLevel, "10"},
        {UserField::kExpire, "20280229T235959Z"},
        {UserField::kPass, "NEWPASS7"},
        {UserField::kPwMod, kNow}},
       "Bob Jones"},
      {"no date", kChangeSubDate, Changes(0, 0, ""), {{UserField::kExpire, ""}}, "Bob Jones"},
      {"delete",
       kChangeDeleted,
       Deleted(true),
       {{UserField::kMisc, "81"}, {UserField::kDelDate, kNow}},
       ""},
  };
  for (const Case& c : cases) {
    // A fresh site for each case, so that changes do not add up.
    OpenStore s;
    const std::string tabBefore = ReadFileBytes(s.site.UserTab());
    const std::string namesBefore = ReadFileBytes(s.site.NameDat());
    s.store.WriteUser(2, c.user, c.change);
    s.store.Commit();
    UserFields expected = FiveUsers()[1].fields;
    for (const auto& [field, value] : c.fields) expected[field] = value;
    EXPECT_EQ(Record(s.site.UserTab(), 2), TabRecord(expected)) << c.what;
    EXPECT_EQ(Slot(s.site.NameDat(), 2), NameSlotBytes(c.slot)) << c.what;
    std::string tab = ReadFileBytes(s.site.UserTab());
    // Puts Bob's old record back over the new one; if the whole file then equals the old one, no
    // other record changed and the length is the same. The same is done below with his 27 bytes of
    // name.dat.
    tab.replace(1000, 1000, tabBefore.substr(1000, 1000));
    EXPECT_EQ(tab, tabBefore) << c.what;
    std::string names = ReadFileBytes(s.site.NameDat());
    names.replace(27, 27, namesBefore.substr(27, 27));
    EXPECT_EQ(names, namesBefore) << c.what;
  }
}

TEST(SynchronetStore, ADeletedUserTakenBackHasHisNameAgain) {
  OpenStore s;
  s.store.WriteUser(2, Deleted(true), kChangeDeleted);
  EXPECT_EQ(s.store.FindUser("Bob Jones").record, 0);
  // Deleted(false) carries no name, so the one put back in the slot has to come from what the base
  // still holds: the alias in his record.
  s.store.WriteUser(2, Deleted(false), kChangeDeleted);
  EXPECT_EQ(s.store.FindUser("Bob Jones").record, 2);
  UserFields expected = FiveUsers()[1].fields;
  expected[UserField::kMisc] = "80";
  expected[UserField::kDelDate] = "";
  EXPECT_EQ(Record(s.site.UserTab(), 2), TabRecord(expected));
  EXPECT_EQ(Slot(s.site.NameDat(), 2), NameSlotBytes("Bob Jones"));
}

TEST(SynchronetStore, AUserMarkedDeletedUnderHisOwnNameKeepsHisSlot) {
  std::vector<FixtureUser> users = FiveUsers();
  users[4].fields[UserField::kMisc] = "41";  // deleted and inactive, slot still there
  OpenStore s(users);
  // His slot still holds the name, so he is found although his record says deleted.
  EXPECT_EQ(s.store.FindUser("Ann").record, 5);
  EXPECT_TRUE(s.store.ReadUser(5).deleted);
  const std::string names = ReadFileBytes(s.site.NameDat());
  s.store.WriteUser(5, Deleted(false), kChangeDeleted);
  UserFields expected = users[4].fields;
  // Only the deleted bit goes, 41 to 40; the inactive one stays.
  expected[UserField::kMisc] = "40";
  EXPECT_EQ(Record(s.site.UserTab(), 5), TabRecord(expected));
  EXPECT_EQ(ReadFileBytes(s.site.NameDat()), names);
}

// The BBS writes a slot in place within the clock tick of the store's last
// write: name.dat looks unchanged, yet the slot it took is not taken again.
TEST(SynchronetStore, ASlotTheBbsTookMeanwhileIsNotGivenAgain) {
  OpenStore s;
  const auto modified = std::filesystem::last_write_time(s.site.NameDat());
  std::string names = ReadFileBytes(s.site.NameDat());
  // Slot 3 starts at byte 54. It was blank and its user long deleted, so it would have been the
  // next one given.
  names.replace(2 * 27, 27, NameSlotBytes("Dave"));
  testsupport::WriteFileBytes(s.site.NameDat(), names);
  // With the old time put back and the size unchanged, a check of time and size alone would miss
  // Dave.
  std::filesystem::last_write_time(s.site.NameDat(), modified);
  // Slot 3 is Dave's now and user 4 was deleted only yesterday, so Carol goes past the last user,
  // to 6.
  EXPECT_EQ(s.store.AddUser(User("Carol", "PW")), 6);
  EXPECT_EQ(Slot(s.site.NameDat(), 3), NameSlotBytes("Dave"));
  EXPECT_EQ(Slot(s.site.NameDat(), 6), NameSlotBytes("Carol"));
}

TEST(SynchronetStore, RefusesValuesTheBaseCannotHoldAndWritesNothing) {
  // The last case pairs a level over 99 with a good password: all values must be checked before
  // the first is written, or the password would be changed by a refused call.
  struct Case {
    unsigned change;
    SiteUser user;
  } cases[] = {
      {kChangePassword, Changes(0, 0, "")},
      {kChangePassword, Changes(0, 0, "TAB\tPASS")},
      {kChangePassword, Changes(0, 0, std::string(41, 'p'))},
      {kChangeSecurity | kChangePassword, Changes(100, 0, "OK")},
  };
  for (const Case& c : cases) {
    OpenStore s;
    const std::string before = ReadFileBytes(s.site.UserTab());
    EXPECT_THROW(s.store.WriteUser(2, c.user, c.change), StoreRefused);
    EXPECT_EQ(ReadFileBytes(s.site.UserTab()), before);
  }
  OpenStore s;
  // One name for each refusal: colliding with Bob Jones, empty, holding a control character, and
  // 26 characters long.
  for (const char* name : {"bob_jones", "", "Tab\tName", "Twenty Six Characters Long"}) {
    EXPECT_THROW(s.store.AddUser(User(name, "PW")), StoreRefused) << name;
  }
  EXPECT_THROW(s.store.AddUser(User("New One", "")), StoreRefused);
  EXPECT_EQ(s.store.Users(), 5);
  EXPECT_EQ(ReadFileBytes(s.site.NameDat()).size(), 5u * 27);
}

TEST(SynchronetStore, ANewUserGetsTheRecordTheFactsDescribe) {
  // The flags are given out of order and one letter in lower case; the record below has them in
  // their columns, in capitals.
  OpenStore s(FiveUsers(), kMain, "new_flags1 = BA\nnew_exempt = t\nnew_rest = Q\n");
  const std::int32_t n =
      s.store.AddUser(User("Carol Kim", "secret9", 20, kit::TextToDate("06-30-2027")));
  s.store.Commit();
  EXPECT_EQ(n, 3);  // user 3 was deleted 60 days ago, past deldays 30
  // The expected record is built from these fields alone, so anything left of the deleted user 3,
  // such as his deleted bit or date, fails the comparison.
  EXPECT_EQ(Record(s.site.UserTab(), 3),
            TabRecord({{UserField::kId, "3"},
                       {UserField::kAlias, "Carol Kim"},
                       {UserField::kName, "Carol Kim"},
                       {UserField::kPass, "SECRET9"},
                       {UserField::kPwMod, kNow},
                       {UserField::kLevel, "20"},
                       {UserField::kExpire, "20270630T235959Z"},
                       {UserField::kFirstOn, kNow},
                       {UserField::kFlags1, "AB" + std::string(24, ' ')},
                       {UserField::kFlags2, std::string(26, ' ')},
                       {UserField::kFlags3, std::string(26, ' ')},
                       {UserField::kFlags4, std::string(26, ' ')},
                       {UserField::kExempt, std::string(19, ' ') + "T" + std::string(6, ' ')},
                       {UserField::kRest, std::string(16, ' ') + "Q" + std::string(9, ' ')}}));
  EXPECT_EQ(Slot(s.site.NameDat(), 3), NameSlotBytes("Carol Kim"));
  EXPECT_EQ(s.store.FindUser("carol kim").record, 3);
  EXPECT_EQ(s.store.FindUser("Carol_Kim").fit, NameFit::kCollides);
}

// The first blank slot whose record is deleted and at least deldays old,
// else one past the last.
TEST(SynchronetStore, TheNewUserNumberRule) {
  // User 3 is 60 days deleted, user 4 one day. deldays 30 admits 3 only, 0 admits both, and 61
  // neither, so numbering then goes on from 6.
  struct Case {
    std::string main;
    std::vector<std::int32_t> numbers;
  } cases[] = {
      {kMain, {3, 6, 7}},
      {"[dir]\ndata = ../data/\ndeldays = 0\n", {3, 4, 6}},
      {"[dir]\ndata = ../data/\ndeldays = 61\n", {6, 7, 8}},
      {"[dir]\ndata = ../data/\n", {6, 7, 8}},  // without deldays none is taken again
  };
  for (const Case& c : cases) {
    OpenStore s(FiveUsers(), c.main);
    std::vector<std::int32_t> numbers;
    for (const char* name : {"New A", "New B", "New C"}) {
      numbers.push_back(s.store.AddUser(User(name, "P")));
    }
    EXPECT_EQ(numbers, c.numbers) << c.main;
    // Records taken again do not lengthen user.tab; appended ones do. Numbers 3, 6 and 7 leave 7
    // records, 7000 bytes.
    EXPECT_EQ(ReadFileBytes(s.site.UserTab()).size(),
              1000u * std::size_t(c.numbers.back() > 5 ? c.numbers.back() : 5));
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      EXPECT_EQ(Slot(s.site.NameDat(), numbers[i]),
                NameSlotBytes(std::string("New ") + char('A' + i)));
    }
  }
}

TEST(SynchronetStore, AUserDeletedInTheRunIsNotTakenAgainInIt) {
  OpenStore s(FiveUsers(), "[dir]\ndata = ../data/\ndeldays = 0\n");
  s.store.WriteUser(5, Deleted(true), kChangeDeleted);
  // deldays 0: the BBS would take 5 at once; it goes in turn after 3 and 4.
  EXPECT_EQ(s.store.AddUser(User("N1", "P")), 3);
  EXPECT_EQ(s.store.AddUser(User("N2", "P")), 4);
  // User 5 has a blank slot and a deletion of age 0, which deldays 0 would admit, yet the base
  // grows to 6 and his record is not overwritten.
  EXPECT_EQ(s.store.AddUser(User("N3", "P")), 6);
}

TEST(SynchronetStore, AnOnlineUserIsToldToBeReadAgain) {
  OpenStore s;
  // Four nodes, of which only the first should change: it has user 2 and gets bit 0x40, 0x0101
  // becoming 0x0141. The second has user 2 but a first value of 0, the third has another user, and
  // the fourth carries the bit already.
  testsupport::WriteFileBytes(s.site.NodeDab(), NodeRecord(3, 2, 0x0101) + NodeRecord(0, 2, 0) +
                                                    NodeRecord(4, 5, 0) + NodeRecord(4, 2, 0x40));
  // The store was opened before node.dab was laid out like this, so it is opened again.
  s.Reopen();
  s.store.WriteUser(2, Changes(30, 0, ""), kChangeSecurity);
  EXPECT_EQ(ReadFileBytes(s.site.NodeDab()), NodeRecord(3, 2, 0x0141) + NodeRecord(0, 2, 0) +
                                                 NodeRecord(4, 5, 0) + NodeRecord(4, 2, 0x40));
  EXPECT_TRUE(s.store.Warnings().empty());
}

TEST(SynchronetStore, ChecksSayWhatIsWrongWithTheBase) {
  {
    OpenStore s;
    EXPECT_EQ(s.store.Check(), std::vector<std::string>{});
  }
  std::vector<FixtureUser> users = FiveUsers();
  // Users 6 and 7 clash with Ann by case and with Bob Jones by punctuation, which makes the two
  // names in the last line of the report.
  users.push_back({{{UserField::kAlias, "ann"}}});
  users.push_back({{{UserField::kAlias, "Bob-Jones"}}});
  OpenStore s(users);
  std::string tab = ReadFileBytes(s.site.UserTab());
  // Byte 1999 is the last of user 2's record, where the LF belongs.
  tab[1999] = '\t';
  testsupport::WriteFileBytes(s.site.UserTab(), tab + "partial");
  // One slot more than there are records: 8 names against 7 users. The partial record at the end
  // of user.tab is not counted as a user.
  testsupport::WriteFileBytes(s.site.NameDat(),
                              ReadFileBytes(s.site.NameDat()) + NameSlotBytes("Extra"));
  const std::string data = s.read.main.dataDirectory + "user/";
  // The order of the lines is compared too: the user.tab findings first, then those of name.dat.
  EXPECT_EQ(s.store.Check(),
            (std::vector<std::string>{
                data + "user.tab: 7 bytes past its last whole record",
                data + "user.tab: 1 record(s) not ended by an LF, the first user 2",
                data + "name.dat: names 8 users, " + data + "user.tab holds 7",
                data + "name.dat: 2 name(s) the login takes for an earlier user's",
            }));
}

// What the journal and the undo record use: whole records of each file, put
// back byte for byte, and appends taken back by cutting the file.
TEST(SynchronetStore, ItsFilesAsRecordsForTheJournal) {
  OpenStore s;
  // user.tab comes first, then name.dat; the cases below are matched to the files by position.
  std::vector<StoreRecordFile*> files = s.store.RecordFiles();
  ASSERT_EQ(files.size(), 2u);
  struct Case {
    std::string file;
    std::size_t size;
    std::int64_t records;
  } cases[] = {{s.site.UserTab(), 1000, 5}, {s.site.NameDat(), 27, 5}};
  for (std::size_t i = 0; i < files.size(); ++i) {
    StoreRecordFile& f = *files[i];
    const Case& c = cases[i];
    // The store's path may still contain "ctrl/../data", so both are normalised before they are
    // compared.
    EXPECT_EQ(fs::path(f.Name()).lexically_normal(), fs::path(c.file).lexically_normal());
    ASSERT_EQ(f.RecordSize(), c.size);
    EXPECT_EQ(f.Records(), c.records);
    const std::string before = ReadFileBytes(c.file);
    std::vector<std::uint8_t> second(c.size), changed(c.size, 'x');
    // Records count from 0 here, unlike user numbers: record 1 is user 2.
    f.ReadRecord(1, second);
    EXPECT_EQ(std::string(second.begin(), second.end()), before.substr(c.size, c.size));
    f.WriteRecord(1, changed);
    f.AppendRecord(changed);
    EXPECT_EQ(f.Records(), c.records + 1);
    EXPECT_EQ(ReadFileBytes(c.file).substr(c.size, c.size), std::string(c.size, 'x'));
    // Undone in two steps: the old bytes go back over record 1, and cutting to the old count drops
    // the appended one.
    f.WriteRecord(1, second);
    f.TruncateRecords(c.records);
    f.Sync();
    EXPECT_EQ(ReadFileBytes(c.file), before);
    // With 5 records the last index is 4, so reading 5 must throw; this also shows that the
    // appended record is really gone.
    EXPECT_THROW(f.ReadRecord(c.records, second), platform::IoError);
  }
}

}  // namespace
}  // namespace converter::testing
