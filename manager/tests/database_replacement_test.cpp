// The writers of USERS.TDB that replace the whole file (insert, group
// delete, group update, and a save that moves a user), and the save in
// place, against what may happen
// to the file meanwhile: another program putting its own file in its place
// or writing to it, and a request to end the program arriving mid-way.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "formats/site_tag.h"
#include "kit/keys.h"
#include "manager/manager_state.h"
#include "manager/user_database.h"
#include "manager_fixture.h"
#include "platform/console.h"
#include "platform/io_error.h"
#include "platform/record_file.h"

namespace manager {

using formats::AddSysopMark;
using formats::kUserDatabaseName;
using formats::kUserRecordSize;
using formats::UserRecord;
using formats::WithSiteTag;

namespace {

using testing::NewUser;
using testing::ReadBytes;
using testing::RecordBytes;
using testing::StoredUser;
using Bytes = std::vector<std::uint8_t>;

constexpr char kChangedBox[] = "USERS.TDB was changed by another program; nothing written";

struct Operation {
  const char* name;
  std::function<void()> run;
};

// Each as the screens call it; the save reads the user first, as the users
// list does, and puts a site tag on him.
std::vector<Operation> Operations() {
  return {
      {"insert", [] { InsertUser(NewUser("Carol", 1555555)); }},
      {"group delete",
       [] {
         MarkedSet marked{1, 3};
         DeleteMarkedUsers(marked);
       }},
      {"group update",
       [] {
         UpdateMarkedUsers(MarkedSet{0, 2}, {.subDate = 0, .security = 500, .attribute = {}});
       }},
      {"save that moves the user",
       [] {
         UserRecord user;
         UserFile.Seek(0);
         UserFile.Read(user.bytes());
         user.SetStoredKey(AddSysopMark(user.DecodedKey()));
         user.SetName(WithSiteTag(user.Name(), 0));
         SaveUserRecord(user);
       }},
  };
}

// The 39 users of the site's database, Ann first.
std::vector<UserRecord> ThirtyNine() {
  std::vector<UserRecord> users{StoredUser("Ann", 1100000)};
  for (int i = 1; i < 39; ++i)
    users.push_back(StoredUser("U" + std::to_string(100 + i), 1100000 + i));
  return users;
}

bool TemporaryFileLeft() {
  return testing::Exists(kInsertTempName) || testing::Exists(kDeleteTempName);
}

class DatabaseReplacementTest : public testing::ManagerTest {};

// Each replacement keeps the database it replaces as USERS.BAK, for its
// owner alone, so that `mv USERS.BAK USERS.TDB` takes the last change back;
// the next change keeps the one before it.
TEST_F(DatabaseReplacementTest, TheReplacedDatabaseIsKeptAsUsersBak) {
  namespace fs = std::filesystem;
  for (const Operation& op : Operations()) {
    SCOPED_TRACE(op.name);
    testing::MakeDatabase(ThirtyNine());
    fs::remove(kBackupName);
    const Bytes first = ReadBytes(kUserDatabaseName);
    op.run();
    const Bytes second = ReadBytes(kUserDatabaseName);
    ASSERT_NE(second, first);
    EXPECT_EQ(ReadBytes(kBackupName), first);
    EXPECT_EQ(fs::status(kBackupName).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(InsertUser(NewUser("Zoe", 1666666)));
    EXPECT_EQ(ReadBytes(kBackupName), second);
    EXPECT_FALSE(testing::Exists(kBackupTempName));
  }
}

// Ended at each write of a change (as a kill or a power cut ends it), the
// change before it kept in USERS.BAK: the database is the one before the
// change or after it, and USERS.BAK is then never older than the database
// before the change - after it, exactly that one - so that
// `mv USERS.BAK USERS.TDB` takes back this change alone.
TEST_F(DatabaseReplacementTest, EndedAtAnyWriteUsersBakIsNeverOlderThanTheChangeBefore) {
  std::vector<Operation> operations = Operations();
  operations.push_back({"add --from-csv", [] {
                          InsertUsers({NewUser("Carl", 1555556), NewUser("Dora", 1555557)});
                        }});
  for (const Operation& op : operations) {
    testing::MakeDatabase(ThirtyNine());
    const Bytes first = ReadBytes(kUserDatabaseName);
    ASSERT_TRUE(InsertUser(NewUser("Zoe", 1666666)));
    const Bytes before = ReadBytes(kUserDatabaseName);
    op.run();
    const Bytes changed = ReadBytes(kUserDatabaseName);
    bool completed = false;
    for (long write = 1; !completed && write <= 200; ++write) {
      SCOPED_TRACE(std::string(op.name) + ", ended at write " + std::to_string(write));
      testing::MakeDatabase(ThirtyNine());
      ASSERT_TRUE(InsertUser(NewUser("Zoe", 1666666)));
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        platform::ExitAtWriteCall(write);
        op.run();
        _exit(0);
      }
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status)) << status;
      completed = WEXITSTATUS(status) == 0;
      const Bytes database = ReadBytes(kUserDatabaseName);
      const Bytes kept = ReadBytes(kBackupName);
      if (database == changed) {
        EXPECT_EQ(kept, before);
      } else {
        EXPECT_EQ(database, before);
        EXPECT_TRUE(kept == first || kept == before);
      }
    }
    EXPECT_TRUE(completed) << op.name;
  }
}

// The importer's last step, `mv USERS.NEW USERS.TDB`, while the manager
// stands open; or another program writing to the file. The manager's own
// file went nowhere: what the other program left stays as it is, and the
// run ends as on a read error.
TEST_F(DatabaseReplacementTest, NothingIsWrittenOverAFileAnotherProgramChanged) {
  std::vector<Operation> operations = Operations();
  // A save in place goes through the open file, into one moved away.
  operations.push_back({"save in place", [] {
                          UserRecord user;
                          UserFile.Seek(4);
                          UserFile.Read(user.bytes());
                          user.SetStoredKey(user.DecodedKey());
                          user.SetSecurity(321);
                          SaveUserRecord(user);
                        }});
  const Bytes imported = RecordBytes({StoredUser("Ida"), StoredUser("Jon"), StoredUser("Kim")});
  struct Change {
    const char* what;
    std::function<void()> make;
  };
  const Change changes[] = {
      {"USERS.NEW moved into its place",
       [&] {
         testing::WriteBytes("USERS.NEW", imported);
         std::filesystem::rename("USERS.NEW", kUserDatabaseName);
       }},
      {"a user appended by another program",
       [] {
         platform::RecordFile other;
         other.Assign(kUserDatabaseName);
         ASSERT_TRUE(other.Reset(kUserRecordSize));
         other.Seek(other.FileSize());
         other.Write(StoredUser("Zed").bytes());
       }},
  };
  for (const Operation& op : operations) {
    for (const Change& change : changes) {
      SCOPED_TRACE(std::string(op.name) + ", " + change.what);
      testing::MakeDatabase(ThirtyNine());
      change.make();
      const Bytes left = ReadBytes(kUserDatabaseName);
      platform::ScriptedConsole console;
      bool boxShown = false;
      console.OnKeysExhausted([&] {
        boxShown = console.Row(8).find(kChangedBox) != std::string::npos;
        console.Key(' ');
      });
      int error = 0;
      try {
        op.run();
      } catch (const platform::IoError& e) {
        error = e.Code();
      }
      EXPECT_EQ(error, platform::kDiskReadError);
      EXPECT_TRUE(boxShown) << console.Screen();
      EXPECT_EQ(ReadBytes(kUserDatabaseName), left);
      EXPECT_FALSE(TemporaryFileLeft());
      UserFile.Close();
    }
  }
}

// The manager's own saves in place change the file's size and time too; the
// file they leave is still the one a replacement may go over.
TEST_F(DatabaseReplacementTest, TheManagersOwnSaveInPlaceIsNoChangeByAnother) {
  for (const Operation& op : Operations()) {
    SCOPED_TRACE(op.name);
    testing::MakeDatabase(ThirtyNine());
    UserRecord user;
    UserFile.Seek(5);
    UserFile.Read(user.bytes());
    user.SetStoredKey(user.DecodedKey());
    user.SetSecurity(321);
    ASSERT_EQ(SaveUserRecord(user), 5);
    EXPECT_NO_THROW(op.run());
    EXPECT_FALSE(TemporaryFileLeft());
    EXPECT_NE(ReadBytes(kUserDatabaseName), RecordBytes(ThirtyNine()));
    UserFile.Close();
  }
}

// Each ending signal raised at every write of each operation, in a child
// that takes the signal's default action: the operation is finished first,
// so the new database is whole and no copy of it is left beside it. (The
// manager ignores SIGINT, Ctrl-C; it is held back all the same.)
TEST_F(DatabaseReplacementTest, AnEndingSignalWaitsUntilTheNewDatabaseIsWhole) {
  for (const Operation& op : Operations()) {
    testing::MakeDatabase(ThirtyNine());
    op.run();
    const Bytes written = ReadBytes(kUserDatabaseName);
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
      int signalled = 0;
      for (long write = 1; write <= 200; ++write) {
        SCOPED_TRACE(std::string(op.name) + ", signal " + std::to_string(sig) + " at write " +
                     std::to_string(write));
        testing::MakeDatabase(ThirtyNine());
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
          (void)std::signal(sig, SIG_DFL);
          platform::RaiseAtWriteCall(write, sig);
          op.run();
          _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_FALSE(TemporaryFileLeft());
        EXPECT_EQ(ReadBytes(kUserDatabaseName), written);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) break;  // past its last write
        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
        EXPECT_EQ(WTERMSIG(status), sig);
        ++signalled;
      }
      EXPECT_GT(signalled, 0) << op.name;
    }
  }
}

}  // namespace
}  // namespace manager
