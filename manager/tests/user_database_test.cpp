/*
 * Exercises the user database against the bytes it leaves on disk: opening, inserting in name
 * order, saving in place, deleting, and updating a marked group. A typical test builds a known
 * file with MakeDatabase, runs one operation and compares names or raw bytes afterwards. The
 * shared UserFile carries the current position between calls, so a save has to follow the Seek and
 * Read of the record it replaces. Operations that rewrite the file are also checked for leftover
 * temporary files, and a helper reruns them with a failure injected at one file operation after
 * another.
 */
#include "manager/user_database.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "kit/keys.h"
#include "manager/manager_state.h"
#include "manager_fixture.h"
#include "platform/console.h"
#include "platform/io_error.h"
#include "platform/record_file.h"

namespace manager {

using formats::AddSysopMark;
using formats::kRenewUser;
using formats::kUserDatabaseName;
using formats::kUserRecordSize;
using formats::UserRecord;

namespace {

using testing::MakeDatabase;
using testing::NewUser;
using testing::ReadBytes;
using testing::RecordBytes;
using testing::StoredNames;
using testing::StoredUser;

using Names = std::vector<std::string>;

class UserDatabaseTest : public testing::ManagerTest {
 protected:
  // Record numbers count from 0, so Ann is 0, Carl is 2 and Eve is 4. The marked sets in the
  // delete and group update tests rely on this order.
  void MakeFive() {
    MakeDatabase({StoredUser("Ann"), StoredUser("Bob"), StoredUser("Carl"), StoredUser("Dora"),
                  StoredUser("Eve")});
  }
};

// A database of zero bytes is valid and counts as no users; there is no header to write.
TEST_F(UserDatabaseTest, StartInAnEmptyDirectoryCreatesAnEmptyDatabase) {
  ASSERT_TRUE(OpenUserFile());
  EXPECT_TRUE(testing::Exists(kUserDatabaseName));
  EXPECT_TRUE(ReadBytes(kUserDatabaseName).empty());
  EXPECT_EQ(UserCount(), 0);
}

TEST_F(UserDatabaseTest, InsertIntoEmptyFileGivesExactlyOneRecord) {
  ASSERT_TRUE(OpenUserFile());
  ASSERT_TRUE(InsertUser(NewUser("Jon Doe", 1234567)));
  EXPECT_EQ(ReadBytes(kUserDatabaseName), RecordBytes({StoredUser("Jon Doe", 1234567)}));
  EXPECT_TRUE(UserFile.IsOpen());
  // After a rewrite the database is open again and stands at its first record, so a caller that
  // needs another position has to seek.
  EXPECT_EQ(UserFile.FilePos(), 0);
  EXPECT_FALSE(testing::Exists(kInsertTempName));
}

TEST_F(UserDatabaseTest, InsertKeepsNameOrder) {
  struct Case {
    const char* name;
    Names expected;
  };
  // Order ignores case. By plain byte values "carl" would land last, since 'c' (0x63) is greater
  // than 'E' (0x45), yet it belongs between Bob and Dora. Names with a tag between percent signs
  // are placed among the others and stored with the tag intact.
  const Case cases[] = {
      {"Aaron", {"Aaron", "Bob", "Dora", "Eve"}},
      {"carl", {"Bob", "carl", "Dora", "Eve"}},
      {"Zoe", {"Bob", "Dora", "Eve", "Zoe"}},
      {"Bo%7%", {"Bo%7%", "Bob", "Dora", "Eve"}},
      {"Bob Ray%7%", {"Bob", "Bob Ray%7%", "Dora", "Eve"}},
  };
  for (const Case& c : cases) {
    // The database is built anew for each row, so every insert starts from three records and the
    // count afterwards is always 4.
    MakeDatabase({StoredUser("Bob"), StoredUser("Dora"), StoredUser("Eve")});
    EXPECT_TRUE(InsertUser(NewUser(c.name)));
    EXPECT_EQ(StoredNames(), c.expected) << c.name;
    EXPECT_EQ(UserCount(), 4);
  }
}

TEST_F(UserDatabaseTest, DuplicateInAnyCaseIsRefusedAndTheFileStaysByteForByte) {
  platform::ScriptedConsole console;
  MakeDatabase({StoredUser("Ann Smith", 1111111), StoredUser("Bob", 1222222)});
  const auto before = ReadBytes(kUserDatabaseName);
  // Taken before the insert so that the comparison below proves the message box puts back what it
  // covered. The single Enter queued next is what closes the box, and KeysLeft shows that exactly
  // that one key was used.
  const std::string screen = console.Screen();
  console.Key(platform::key::kEnter);
  EXPECT_FALSE(InsertUser(NewUser("ann smith", 1999999)));
  EXPECT_EQ(console.KeysLeft(), 0u);
  EXPECT_EQ(console.Screen(), screen);
  EXPECT_EQ(ReadBytes(kUserDatabaseName), before);
  EXPECT_FALSE(testing::Exists(kInsertTempName));
  EXPECT_TRUE(UserFile.IsOpen());
  // Looked at while it waits for its key.
  EXPECT_THROW(InsertUser(NewUser("ANN SMITH", 1999999)), platform::ScriptedKeysExhausted);
  EXPECT_EQ(console.Row(8).substr(22, 29), "Duplicate name, nothing to do");
  EXPECT_EQ(console.Attr(23, 8), 0x4F);
}

// An extended key has to be consumed as one key press. If the box took only part of F10, the rest
// would remain queued along with 'x' and reach whatever reads the keyboard next.
TEST_F(UserDatabaseTest, DuplicateBoxTakesAnExtendedKeyWhole) {
  platform::ScriptedConsole console;
  MakeDatabase({StoredUser("Ann")});
  console.Extended(platform::key::kF10);
  console.Key('x');
  EXPECT_FALSE(InsertUser(NewUser("ANN")));
  EXPECT_EQ(console.KeysLeft(), 1u);
}

// A run that ended early may leave its temporary file behind. That must not block the next insert,
// and none of the old text may end up among the records.
TEST_F(UserDatabaseTest, StrayTemporaryFileIsOverwritten) {
  MakeDatabase({StoredUser("Bob")});
  testing::WriteText(kInsertTempName, "left over from a crash");
  ASSERT_TRUE(InsertUser(NewUser("Ann")));
  EXPECT_EQ(StoredNames(), (Names{"Ann", "Bob"}));
}

TEST_F(UserDatabaseTest, SaveUserRecordTouchesExactlyItsOwnBytes) {
  MakeDatabase({StoredUser("Ann"), StoredUser("Bob"), StoredUser("Carl"), StoredUser("Dora"),
                StoredUser("Eve"), StoredUser("Fay")});
  const auto before = ReadBytes(kUserDatabaseName);
  UserFile.Seek(4);
  UserRecord record;
  UserFile.Read(record.bytes());
  // A record read from the file holds its key in encoded form. The save expects the plain key in
  // that field and encodes it itself, so each caller decodes first; the check on DecodedKey after
  // the save shows that the key was encoded once, not twice.
  record.SetStoredKey(record.DecodedKey());
  record.SetSecurity(999);
  SaveUserRecord(record);
  // The save writes over the record just read and leaves the position behind it: reading record 4
  // moves to 5, and the position is 5 again afterwards.
  EXPECT_EQ(UserFile.FilePos(), 5);
  EXPECT_EQ(record.DecodedKey(), 1234567);
  EXPECT_EQ(record.LastUpdate(), StartDate);
  UserFile.Close();
  const auto after = ReadBytes(kUserDatabaseName);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    // A record takes 51 bytes, so record 4 covers bytes 4 * 51 = 204 up to 254. Everything outside
    // that range has to be unchanged, including Fay's record directly behind it.
    if (i < 204 || i > 254) {
      EXPECT_EQ(after[i], before[i]) << "byte " << i;
    }
  }
  EXPECT_EQ(std::vector<std::uint8_t>(after.begin() + 204, after.begin() + 255),
            RecordBytes({record}));
}

// "Record was updated" is a promise: a run ended by SIGHUP or SIGTERM right
// after it, which never closes the database, still keeps the record.
TEST_F(UserDatabaseTest, SavedRecordIsInTheFileBeforeTheDatabaseIsClosed) {
  MakeDatabase({StoredUser("Ann"), StoredUser("Bob")});
  UserFile.Seek(1);
  UserRecord record;
  UserFile.Read(record.bytes());
  record.SetStoredKey(record.DecodedKey());
  record.SetSecurity(777);
  SaveUserRecord(record);
  // Read through a separate access while UserFile is still open. Data held back in a buffer until
  // Close would be missing here.
  const auto onDisk = ReadBytes(kUserDatabaseName);
  ASSERT_EQ(onDisk.size(), 2 * kUserRecordSize);
  EXPECT_EQ(std::vector<std::uint8_t>(onDisk.begin() + kUserRecordSize, onDisk.end()),
            RecordBytes({record}));
}

TEST_F(UserDatabaseTest, DeleteDropsTheMarkedRecordsAndEmptiesTheList) {
  MakeFive();
  // Marks are record numbers in the file as it was before the delete: 0 is Ann and 2 is Carl. They
  // are not renumbered while records drop out, and handled marks leave the set so that they can't
  // hit other users later.
  MarkedSet marked{0, 2};
  DeleteMarkedUsers(marked);
  EXPECT_TRUE(marked.empty());
  EXPECT_EQ(StoredNames(), (Names{"Bob", "Dora", "Eve"}));
  EXPECT_EQ(UserCount(), 3);
  EXPECT_EQ(UserFile.FilePos(), 0);
  EXPECT_FALSE(testing::Exists(kDeleteTempName));
}

TEST_F(UserDatabaseTest, DeleteWithEmptyListRewritesTheSameFile) {
  MakeFive();
  const auto before = ReadBytes(kUserDatabaseName);
  MarkedSet marked;
  DeleteMarkedUsers(marked);
  EXPECT_EQ(ReadBytes(kUserDatabaseName), before);
}

TEST_F(UserDatabaseTest, DeleteKeepsNumbersBehindTheLastRecord) {
  MakeFive();
  // With five records the valid numbers are 0 to 4. Mark 4 removes Eve, -1 matches nothing but is
  // cleared all the same, and 7 lies past the end and stays in the set.
  MarkedSet marked{-1, 4, 7};
  DeleteMarkedUsers(marked);
  EXPECT_EQ(StoredNames(), (Names{"Ann", "Bob", "Carl", "Dora"}));
  EXPECT_EQ(marked, (MarkedSet{7}));
}

TEST_F(UserDatabaseTest, TruncatedDatabaseIgnoresThePartialRecord) {
  auto bytes = RecordBytes({StoredUser("Ann"), StoredUser("Carl")});
  // Two records make 102 bytes, and 20 more don't fill a third, so the count is 122 / 51 = 2. The
  // insert copies whole records only, which is why the file then measures exactly 153 bytes and
  // the tail is gone.
  bytes.insert(bytes.end(), 20, 'x');
  testing::WriteBytes(kUserDatabaseName, bytes);
  ASSERT_TRUE(OpenUserFile());
  EXPECT_EQ(UserCount(), 2);
  ASSERT_TRUE(InsertUser(NewUser("Bob")));
  EXPECT_EQ(StoredNames(), (Names{"Ann", "Bob", "Carl"}));
  EXPECT_EQ(ReadBytes(kUserDatabaseName).size(), 3 * kUserRecordSize);
}

TEST_F(UserDatabaseTest, ExistingFileThatCannotBeOpenedIsNotTruncated) {
  testing::WriteBytes(kUserDatabaseName, RecordBytes({StoredUser("Ann")}));
  // Read permission alone makes opening for update fail while ReadBytes can still compare the
  // content. An open that fell back to creating the file would lose Ann. Root ignores these
  // permission bits, hence the skip.
  std::filesystem::permissions(kUserDatabaseName, std::filesystem::perms::owner_read);
  if (OpenUserFile()) GTEST_SKIP() << "running with rights that ignore file permissions";
  EXPECT_EQ(ReadBytes(kUserDatabaseName), RecordBytes({StoredUser("Ann")}));
}

// Fails the n-th file operation of `change` for every n until one run gets
// through, and checks that USERS.TDB then holds the old or the new content.
template <typename Change>
void ExpectOldOrNewAtEveryFailure(const std::vector<UserRecord>& start,
                                  const std::vector<std::uint8_t>& expected, Change change) {
  bool completed = false;
  int failures = 0;
  // Each round starts from a fresh database and fails one operation later than the round before.
  // The loop ends with the first round in which the change finishes, so a change of 12 operations
  // fails for n = 1 to 12 and completes at n = 13. The upper bound only stops a change that never
  // completes.
  for (long n = 1; !completed && n < 10000; ++n) {
    MakeDatabase(start);
    const auto old = ReadBytes(kUserDatabaseName);
    platform::FailFileOperationAfter(n);
    try {
      change();
      completed = true;
    } catch (const platform::IoError& e) {
      EXPECT_EQ(e.Code(), platform::kDiskWriteError);
      ++failures;
    }
    // The injected failure has to be switched off before the checks, or closing and reading the
    // file could trip over it.
    platform::FailFileOperationAfter(0);
    UserFile.Close();
    const auto now = ReadBytes(kUserDatabaseName);
    EXPECT_TRUE(now == old || now == expected) << "failing operation " << n;
    EXPECT_FALSE(testing::Exists(kInsertTempName) || testing::Exists(kDeleteTempName))
        << "a temporary file outlived failing operation " << n;
    if (completed) {
      EXPECT_EQ(now, expected) << "after " << n - 1 << " operations";
    }
  }
  // Without these two checks the helper could pass having tested nothing, for instance when the
  // injected failure never fires and the first round completes.
  EXPECT_TRUE(completed);
  // Open, reads, writes, sync, rename and reopen were each made to fail.
  EXPECT_GE(failures, 6);
}

TEST_F(UserDatabaseTest, InsertLeavesOldOrNewDatabaseWhereverItFails) {
  const std::vector<UserRecord> start = {StoredUser("Ann"), StoredUser("Carl"), StoredUser("Dora")};
  const auto expected =
      RecordBytes({StoredUser("Ann"), StoredUser("Bob"), StoredUser("Carl"), StoredUser("Dora")});
  ExpectOldOrNewAtEveryFailure(start, expected, [] { InsertUser(NewUser("Bob")); });
}

TEST_F(UserDatabaseTest, DeleteLeavesOldOrNewDatabaseWhereverItFails) {
  const std::vector<UserRecord> start = {StoredUser("Ann"), StoredUser("Bob"), StoredUser("Carl"),
                                         StoredUser("Dora")};
  const auto expected = RecordBytes({StoredUser("Bob"), StoredUser("Dora")});
  ExpectOldOrNewAtEveryFailure(start, expected, [] {
    // The set is created inside the lambda because a delete removes marks from it. One set shared
    // by all rounds would be empty or partly used after the first.
    MarkedSet marked{0, 2};
    DeleteMarkedUsers(marked);
  });
}

// The two ways the database is rewritten, each through its own temporary file.
struct Rewrite {
  const char* temp;
  std::function<void()> change;
  std::vector<std::string> expected;
};

// Both entries start from Ann and Carl. Inserting Bob gives three names; deleting record 1 removes
// Carl and leaves Ann. ASSERT_TRUE inside a lambda leaves only the lambda, so the calling test
// goes on to its own checks.
const Rewrite kRewrites[] = {
    {kInsertTempName, [] { ASSERT_TRUE(InsertUser(NewUser("Bob"))); }, {"Ann", "Bob", "Carl"}},
    {kDeleteTempName,
     [] {
       MarkedSet marked{1};
       DeleteMarkedUsers(marked);
     },
     {"Ann"}},
};

TEST_F(UserDatabaseTest, ALinkPlantedAtATemporaryNameIsNeverWrittenThrough) {
  namespace fs = std::filesystem;
  for (const Rewrite& rewrite : kRewrites) {
    for (bool dangling : {false, true}) {
      const fs::path victim = directory_.path() / "victim";
      // The round before may have left a real file here, which would turn the dangling case into
      // the ordinary one.
      fs::remove(victim);
      if (!dangling) testing::WriteText("victim", "not the database's");
      MakeDatabase({StoredUser("Ann"), StoredUser("Carl")});
      fs::create_symlink(victim, rewrite.temp);
      rewrite.change();
      EXPECT_EQ(StoredNames(), rewrite.expected) << rewrite.temp;
      if (dangling) {
        // symlink_status looks at the name itself without following it. A plain exists on the
        // temporary name would report a dangling link as absent and hide one that was left behind.
        EXPECT_FALSE(fs::exists(fs::symlink_status(victim))) << rewrite.temp;
      } else {
        const std::vector<std::uint8_t> bytes = ReadBytes("victim");
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "not the database's") << rewrite.temp;
      }
      EXPECT_FALSE(fs::exists(fs::symlink_status(rewrite.temp))) << rewrite.temp;
    }
  }
}

TEST_F(UserDatabaseTest, ARewrittenDatabaseKeepsItsMode) {
  for (const Rewrite& rewrite : kRewrites) {
    // Two modes are tried because a rewrite that gave its new file one fixed mode could match one
    // of them by chance, but not both.
    for (unsigned mode : {0600u, 0640u}) {
      MakeDatabase({StoredUser("Ann"), StoredUser("Carl")});
      chmod(kUserDatabaseName, mode);
      rewrite.change();
      struct stat st {};
      ASSERT_EQ(stat(kUserDatabaseName, &st), 0);
      EXPECT_EQ(st.st_mode & 0777, mode) << rewrite.temp;
    }
  }
}

// Whatever takes the database's name without being a file of its own stays
// as it is: the manager says it cannot open the database.
TEST_F(UserDatabaseTest, OnlyAFreeNameIsCreated) {
  namespace fs = std::filesystem;
  // The link's target doesn't exist, so an open that simply creates what is missing would make
  // "elsewhere" through the link.
  fs::create_symlink(directory_.path() / "elsewhere", kUserDatabaseName);
  EXPECT_FALSE(OpenUserFile());
  EXPECT_FALSE(fs::exists(directory_.path() / "elsewhere"));
  fs::remove(kUserDatabaseName);
  fs::create_directory(kUserDatabaseName);
  EXPECT_FALSE(OpenUserFile());
  EXPECT_TRUE(fs::is_directory(kUserDatabaseName));
}

TEST_F(UserDatabaseTest, GroupUpdateLeavesOldOrNewDatabaseWhereverItFails) {
  const std::vector<UserRecord> start = {StoredUser("Ann"), StoredUser("Bob"), StoredUser("Carl"),
                                         StoredUser("Dora")};
  std::vector<UserRecord> changed = start;
  for (int n : {1, 3}) {
    changed[n].SetSecurity(500);
    changed[n].SetAttribute(kRenewUser);
  }
  ExpectOldOrNewAtEveryFailure(start, RecordBytes(changed), [] {
    UserFile.Seek(2);
    // A date of 0 means leave the date alone, just as an empty security or attribute does. The
    // position set before the call is restored by it, even though the records written are 1 and 3.
    UpdateMarkedUsers(MarkedSet{1, 3}, {.subDate = 0, .security = 500, .attribute = kRenewUser});
    EXPECT_EQ(UserFile.FilePos(), 2);
  });
}

TEST_F(UserDatabaseTest, GroupUpdateChangesOnlyTheGivenFieldsOfTheMarkedRecords) {
  MakeFive();
  const kit::PackedDate date = kit::TextToDate("12-31-1999");
  // Mark 9 has no record in a file of five and is passed over without an error or an added record.
  UpdateMarkedUsers(MarkedSet{0, 4, 9}, {.subDate = date, .security = {}, .attribute = {}});
  std::vector<UserRecord> expected = {StoredUser("Ann"), StoredUser("Bob"), StoredUser("Carl"),
                                      StoredUser("Dora"), StoredUser("Eve")};
  expected[0].SetSubDate(date);
  expected[4].SetSubDate(date);
  EXPECT_EQ(ReadBytes(kUserDatabaseName), RecordBytes(expected));
  EXPECT_FALSE(testing::Exists(kDeleteTempName));
}

TEST_F(UserDatabaseTest, GroupUpdateDropsAStaleSysopMarkOfAnOrdinaryUser) {
  for (const testing::MarkRuleCase& c : testing::MarkRuleCases()) {
    SCOPED_TRACE(c.what);
    MakeDatabase({StoredUser("Abe"), c.stored, StoredUser("Zed")});
    UpdateMarkedUsers(MarkedSet{1}, {.subDate = 0, .security = {}, .attribute = c.attribute});
    UserFile.Seek(1);
    UserRecord written;
    UserFile.Read(written.bytes());
    EXPECT_EQ(written.DecodedKey(), c.key);
    EXPECT_EQ(written.Attribute(), c.attribute);
    EXPECT_EQ(written.Name(), c.stored.Name());
  }
}

// The save of a user whose site tag came or went: at his new place, or,
// with a name another user has, refused and nothing written.
TEST_F(UserDatabaseTest, SaveWithANewNameMovesTheRecordOrRefusesADuplicate) {
  struct Case {
    const char* what;
    std::string newName;
    std::optional<std::int64_t> number;
    Names after;
  };
  // The tag takes part in the sort order: a space (0x20) comes before '%' (0x25), so "Ann%0%" goes
  // behind "Ann Smith" and the record moves from 0 to 1. The second row expects no number, and its
  // name list is not looked at.
  const Case cases[] = {
      {"moved behind Ann Smith", "Ann%0%", 1, {"Ann Smith", "Ann%0%", "Bob"}},
      {"a name Ann Smith has", "ann smith", std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeDatabase({StoredUser("Ann", 1100001), StoredUser("Ann Smith"), StoredUser("Bob")});
    const auto before = ReadBytes(kUserDatabaseName);
    platform::ScriptedConsole console;
    if (!c.number) console.Key(' ');  // the "Duplicate name" box
    UserRecord user;
    UserFile.Seek(0);
    UserFile.Read(user.bytes());
    user.SetStoredKey(AddSysopMark(user.DecodedKey()));
    user.SetName(c.newName);
    EXPECT_EQ(SaveUserRecord(user), c.number);
    EXPECT_EQ(console.KeysLeft(), 0u);
    EXPECT_FALSE(testing::Exists(kInsertTempName));
    if (!c.number) {
      EXPECT_EQ(ReadBytes(kUserDatabaseName), before);
      // A refused save leaves the position where the read put it, behind record 0, so the caller
      // still stands at the same user.
      EXPECT_EQ(UserFile.FilePos(), 1);
      continue;
    }
    EXPECT_EQ(StoredNames(), c.after);
    EXPECT_EQ(UserFile.FilePos(), *c.number + 1);
    UserRecord moved;
    UserFile.Seek(*c.number);
    UserFile.Read(moved.bytes());
    // The sysop mark shows in the key itself: 1100001 becomes 2100001, and the move must carry the
    // marked key along.
    EXPECT_EQ(moved.DecodedKey(), 2100001);
    EXPECT_EQ(moved.LastUpdate(), StartDate);
  }
}

// At every site a Name is the user name without its tag: an operator and an
// ordinary user of one name, or two operators of one name, would be one user
// there. Each way in refuses them alike, and the file stays as it was.
TEST_F(UserDatabaseTest, ANameThatDiffersOnlyByItsSiteTagIsADuplicate) {
  struct Case {
    const char* onFile;
    const char* arriving;
  };
  const Case cases[] = {
      {"Ann Smith", "ann smith%46%"},
      {"Ann Smith%46%", "ANN SMITH"},
      {"Ann Smith%46%", "Ann Smith%24%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.onFile) + " / " + c.arriving);
    // "Ann Smith Jr" sits in front on purpose. "ANN SMITH" sorts before it, while the clashing
    // "Ann Smith%46%" comes after it, so a search that stopped at the insertion place would miss
    // the duplicate.
    MakeDatabase({StoredUser("Ann Smith Jr"), StoredUser(c.onFile, 2111111), StoredUser("Bob")});
    const auto before = ReadBytes(kUserDatabaseName);
    {
      platform::ScriptedConsole console;
      console.Key(' ');
      EXPECT_FALSE(InsertUser(NewUser(c.arriving, 2999999)));
      EXPECT_EQ(console.KeysLeft(), 0u);
    }
    // A batch is taken whole or not at all: Aaron and Zoe are fine, yet neither is written. The
    // reported 1 is the place within the batch, not a record number in the file.
    const MergeResult merged =
        InsertUsers({NewUser("Aaron"), NewUser(c.arriving, 2999999), NewUser("Zoe")});
    EXPECT_EQ(merged.outcome, WriteOutcome::kDuplicate);
    EXPECT_EQ(merged.duplicates, std::vector<std::size_t>{1});
    // Bob renamed into the other's name, as a tag put on or taken off does.
    UserRecord bob;
    UserFile.Seek(2);
    UserFile.Read(bob.bytes());
    bob.SetStoredKey(bob.DecodedKey());
    bob.SetName(c.arriving);
    EXPECT_EQ(WriteUserRecord(bob).outcome, WriteOutcome::kDuplicate);
    // The second argument is the record to leave out of the search. Bob is 2, and the clash is
    // found at record 1.
    EXPECT_TRUE(NameTakenByAnother(c.arriving, 2));
    EXPECT_EQ(ReadBytes(kUserDatabaseName), before);
  }
  // His own record is no other user: an operator moves to another site.
  MakeDatabase({StoredUser("Ann Smith%46%", 2111111), StoredUser("Bob")});
  EXPECT_FALSE(NameTakenByAnother("Ann Smith%24%", 0));
  // Only the complete name without its tag counts; "Ann Smithers" merely begins like the stored
  // "Ann Smith" and is accepted.
  EXPECT_TRUE(InsertUsers({NewUser("Ann Smithers")}).duplicates.empty());
}

}  // namespace
}  // namespace manager
