// The BBS's nodes lock user.tab records and name.dat with open-file-
// description locks while they read and write them. A second process here
// takes those locks with fcntl as a node does; the store waits, then refuses
// that change in one line and writes nothing of it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "converter/synchronet/synchronet_store.h"
#include "converter/tests/synchronet_fixture.h"
#include "test-support/temp_directory.h"

namespace converter::testing {
namespace {

using synchronet::SynchronetStore;
using testsupport::ReadFileBytes;

// A node holding a lock until it is told to let go (or its test ends).
class NodeHolding {
 public:
  // Returns only once the child holds the lock, so what the test does next is sure to meet it. The
  // child reports by a byte through one pipe and then waits on the other.
  NodeHolding(const std::string& file, off_t at, off_t length, bool exclusive) {
    int ready[2];
    EXPECT_EQ(pipe(ready), 0);
    EXPECT_EQ(pipe(release_), 0);
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      // The child must give up its own copy of this end, or its read below would never see the
      // pipe close and Release would wait for ever.
      close(release_[1]);
      // Opened after the fork on purpose: these locks belong to the open file description, and a
      // descriptor inherited from the test would share the test's. A write lock needs a descriptor
      // open for writing.
      const int fd = open(file.c_str(), exclusive ? O_RDWR : O_RDONLY);
      // Zeroed because the F_OFD commands demand an l_pid of 0.
      struct flock range {};
      range.l_type = exclusive ? F_WRLCK : F_RDLCK;
      range.l_whence = SEEK_SET;
      range.l_start = at;
      // A length of 0 reaches to the end of the file, however far it grows; name.dat is held that
      // way.
      range.l_len = length;
      if (fd < 0 || fcntl(fd, F_OFD_SETLK, &range) != 0) _exit(1);
      (void)!write(ready[1], "x", 1);
      char byte;
      (void)!read(release_[0], &byte, 1);
      // Leaves without returning into the test, which the parent alone is to carry on.
      _exit(0);
    }
    // With this end closed here, a child that ends without its lock closes the last one, and the
    // read below returns 0 instead of hanging.
    close(ready[1]);
    close(release_[0]);
    char byte = 0;
    EXPECT_EQ(read(ready[0], &byte, 1), 1) << "the node could not lock " << file;
    close(ready[0]);
  }
  // Closing the pipe ends the child's read and so the child, which drops the lock; after waitpid
  // it is surely free. A second call, such as the destructor's, finds pid_ at 0 and does nothing.
  void Release() {
    if (pid_ <= 0) return;
    close(release_[1]);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }
  ~NodeHolding() { Release(); }
  NodeHolding(const NodeHolding&) = delete;
  NodeHolding& operator=(const NodeHolding&) = delete;

 private:
  pid_t pid_ = 0;
  int release_[2] = {-1, -1};
};

// Two users, so Bob Jones is record 2, at bytes 1000 to 1999, and the next one added becomes user
// 3.
std::vector<FixtureUser> Users() {
  return {
      {{{UserField::kAlias, "Sysop"}, {UserField::kLevel, "99"}, {UserField::kPass, "ROOT"}}},
      {{{UserField::kAlias, "Bob Jones"}, {UserField::kLevel, "20"}, {UserField::kPass, "OLD"}}},
  };
}

// The order of the members matters: the settings are read from the site, and the store is opened
// with them. Going in reverse, the store is destroyed before the directory it works in.
struct Store {
  SynchronetSite site{Users()};
  synchronet::SettingsRead read = site.Settings();
  SynchronetStore store;
  explicit Store(int waitMilliseconds) {
    synchronet::StoreOptions options;
    options.lockWaitMilliseconds = waitMilliseconds;
    options.now = synchronet::ParseDate("20270105T120000Z");
    EXPECT_EQ(store.Open(*read.settings, read.main, options), "");
  }
};

// Only the level is set, so this goes with kChangeSecurity alone; the name and the rest are
// defaults, not values to write.
SiteUser Level(std::uint16_t level) {
  SiteUser u;
  u.security = level;
  return u;
}

SiteUser NewUser() {
  SiteUser u;
  u.name = "Carol Kim";
  u.password = "PW";
  u.security = 10;
  return u;
}

SiteUser Deleted() {
  SiteUser u;
  u.deleted = true;
  return u;
}

// Record 3 does not exist yet in user.tab; its bytes, 2000 to 2999, can be locked past the end of
// the file all the same.
enum class Held { kRecord2, kRecord3, kNames };
enum class Change { kLevel, kAdd, kDelete, kRead };

// A node that only reads still stops a change, but not another reader. Adding needs name.dat and
// the new record, not record 2; deleting needs the record and name.dat; a change of level needs
// the record alone.
TEST(SynchronetLocks, ALockTheBbsHoldsRefusesTheChangeWritingNothing) {
  struct Case {
    Held held;
    bool exclusive;
    Change change;
    bool refused;
  } cases[] = {
      {Held::kRecord2, true, Change::kLevel, true},  {Held::kRecord2, false, Change::kLevel, true},
      {Held::kRecord2, true, Change::kRead, true},   {Held::kRecord2, false, Change::kRead, false},
      {Held::kRecord2, true, Change::kDelete, true}, {Held::kRecord2, true, Change::kAdd, false},
      {Held::kRecord3, true, Change::kAdd, true},  // the new user's record
      {Held::kRecord3, true, Change::kLevel, false}, {Held::kNames, true, Change::kAdd, true},
      {Held::kNames, false, Change::kAdd, true},     {Held::kNames, true, Change::kDelete, true},
      {Held::kNames, true, Change::kLevel, false},
  };
  for (const Case& c : cases) {
    // Each case has a site of its own, since the changes that are let through alter the files. The
    // wait is 100 ms, yet the message counts in whole seconds and says 1 s.
    Store s(100);
    const std::string tab = ReadFileBytes(s.site.UserTab());
    const std::string names = ReadFileBytes(s.site.NameDat());
    const bool onNames = c.held == Held::kNames;
    NodeHolding node(onNames ? s.site.NameDat() : s.site.UserTab(),
                     c.held == Held::kRecord2 ? 1000 : (c.held == Held::kRecord3 ? 2000 : 0),
                     onNames ? 0 : 1000, c.exclusive);
    std::string error;
    try {
      switch (c.change) {
        case Change::kLevel:
          s.store.WriteUser(2, Level(30), kChangeSecurity);
          break;
        case Change::kAdd:
          s.store.AddUser(NewUser());
          break;
        case Change::kDelete:
          s.store.WriteUser(2, Deleted(), kChangeDeleted);
          break;
        case Change::kRead:
          s.store.ReadUser(2);
          break;
      }
    } catch (const StoreRefused& refused) {
      error = refused.what();
    }
    const std::string what = std::to_string(int(c.held)) + (c.exclusive ? " held, " : " read, ") +
                             std::to_string(int(c.change));
    EXPECT_EQ(!error.empty(), c.refused) << what << ": " << error;
    if (!c.refused) continue;
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_NE(error.find(onNames ? "name.dat: locked by another program for 1 s"
                                 : (c.held == Held::kRecord2 ? "user.tab: user 2 locked"
                                                             : "user.tab: user 3 locked")),
              std::string::npos)
        << error;
    EXPECT_NE(error.find("nothing of it was written"), std::string::npos) << error;
    // Both files are compared, as a delete refused over name.dat must not have marked the user's
    // record already.
    EXPECT_EQ(ReadFileBytes(s.site.UserTab()), tab) << what;
    EXPECT_EQ(ReadFileBytes(s.site.NameDat()), names) << what;
  }
}

TEST(SynchronetLocks, WaitsForANodeThatLetsGoInTime) {
  Store s(5000);
  NodeHolding node(s.site.UserTab(), 1000, 1000, true);
  const auto start = std::chrono::steady_clock::now();
  std::thread letGo([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    node.Release();
  });
  // Runs while the other thread sleeps, and must block here until the node lets go after about 200
  // ms.
  s.store.WriteUser(2, Level(30), kChangeSecurity);
  const auto waited = std::chrono::steady_clock::now() - start;
  // Joined before the node goes out of scope, so that its destructor and the thread do not release
  // it at the same time.
  letGo.join();
  // The lower bound shows that the store did wait, with some slack below 200 ms; the upper one,
  // under the limit of 5 s, that it went on soon after the lock was free.
  EXPECT_GE(waited, std::chrono::milliseconds(150));
  EXPECT_LT(waited, std::chrono::seconds(4));
  EXPECT_EQ(s.store.ReadUser(2).security, 30);
}

// The user's record is written by the time a node is told; a node record the
// BBS keeps locked is said in a warning, not taken back.
TEST(SynchronetLocks, ANodeRecordKeptLockedIsAWarning) {
  SynchronetSite site{Users()};
  // User 2 is on both nodes. Only the first 15 bytes, node 1, are locked below, so node 2 must
  // still get its 0x40 and the warning must count one node.
  testsupport::WriteFileBytes(site.NodeDab(), NodeRecord(3, 2, 0) + NodeRecord(4, 2, 0));
  const synchronet::SettingsRead read = site.Settings();
  SynchronetStore store;
  synchronet::StoreOptions options;
  options.lockWaitMilliseconds = 100;
  ASSERT_EQ(store.Open(*read.settings, read.main, options), "");
  NodeHolding node(site.NodeDab(), 0, 15, true);
  store.WriteUser(2, Level(30), kChangeSecurity);
  EXPECT_EQ(store.ReadUser(2).security, 30);
  EXPECT_EQ(ReadFileBytes(site.NodeDab()), NodeRecord(3, 2, 0) + NodeRecord(4, 2, 0x40));
  ASSERT_EQ(store.Warnings().size(), 1u);
  EXPECT_NE(store.Warnings()[0].find("node.dab: 1 node(s) with user 2 online stayed locked"),
            std::string::npos)
      << store.Warnings()[0];
}

// Two converters adding users at once each choose under name.dat's lock: no
// number is given twice, and every slot names its own record.
TEST(SynchronetLocks, TwoStoresAddingAtOnceShareNoNumber) {
  Store s(5000);
  constexpr int kEach = 20;
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = fork();
    if (children[c] == 0) {
      // Each child opens a store of its own: descriptors opened before the fork share one open
      // file description, and locks on it would not keep the children apart.
      SynchronetStore store;
      synchronet::StoreOptions options;
      options.now = synchronet::ParseDate("20270105T120000Z");
      // A failed check in a child would not reach the parent's results, so failure is passed on as
      // the exit status.
      if (!store.Open(*s.read.settings, s.read.main, options).empty()) _exit(1);
      for (int i = 0; i < kEach; ++i) {
        SiteUser u = NewUser();
        // "A User 0" to "B User 19": 40 different names, so none is refused or merged as a double.
        u.name = std::string(1, char('A' + c)) + " User " + std::to_string(i);
        store.AddUser(u);
      }
      store.Commit();
      _exit(0);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::string tab = ReadFileBytes(s.site.UserTab());
  const std::string names = ReadFileBytes(s.site.NameDat());
  // The 2 users there before and 2 times 20 new ones make 42 records, 42000 bytes, and 42 slots,
  // 1134 bytes; a number given twice would leave fewer.
  ASSERT_EQ(tab.size(), 1000u * (2 + 2 * kEach));
  ASSERT_EQ(names.size(), 27u * (2 + 2 * kEach));
  // Starts behind the fixture's two users, whose number field is empty and would fail the check of
  // numbers.
  for (std::size_t n = 2; n < 2 + 2 * kEach; ++n) {
    // This holds the whole record; the name is cut from between its first two TABs, and the number
    // stands before the first.
    const std::string alias = tab.substr(n * 1000, 1000);
    const std::string name = alias.substr(
        alias.find('\t') + 1, alias.find('\t', alias.find('\t') + 1) - alias.find('\t') - 1);
    EXPECT_EQ(names.substr(n * 27, 27), NameSlotBytes(name)) << n + 1;
    EXPECT_EQ(alias.substr(0, alias.find('\t')), std::to_string(n + 1));
  }
}

}  // namespace
}  // namespace converter::testing
