// The verbs keep the rules of the screens: a site operator only with the
// update actions his screen gives him, his tag put on once and taken off
// whole, one BBS name for one user, and no blank around a name.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formats/user_record.h"
#include "kit/text_dates.h"
#include "manager_fixture.h"
#include "test-support/unusual_files.h"
#include "verbs_fixture.h"

namespace manager {
namespace {

using formats::UserRecord;
using testsupport::CommandOutcome;

// Reads whole records from USERS.TDB in the current directory; bytes after the last whole record
// are left out, and an empty file gives an empty list. As the path is relative, a test can read
// another database by changing directory first.
std::vector<UserRecord> StoredRecords() {
  const std::vector<std::uint8_t> bytes = testing::ReadBytes("USERS.TDB");
  std::vector<UserRecord> records;
  for (std::size_t at = 0; at + formats::kUserRecordSize <= bytes.size();
       at += formats::kUserRecordSize) {
    UserRecord::Bytes record{};
    std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(at),
              bytes.begin() + static_cast<std::ptrdiff_t>(at + formats::kUserRecordSize),
              record.begin());
    records.emplace_back(record);
  }
  return records;
}

// An operator of site 46, and the record a verb once made of him with
// action 4: the mark kept, but no longer read as an operator's.
const UserRecord kOperator = testing::StoredUser("Ann Smith%46%", 2345678);
// Since this action is not one an operator may have, the tag counts as part of an ordinary name:
// the verbs find him as 'Ann Smith%46%', whereas kOperator answers to 'Ann Smith'.
const UserRecord kLostMark =
    testing::StoredUser("Ann Smith%46%", 2345678, 10, formats::kDeleteUser);

class VerbRulesTest : public testing::VerbsTest {};

TEST_F(VerbRulesTest, AnOperatorKeepsHisRulesAndOneTag) {
  // One row is one run of tavomgr on a database set up for it. A refused row uses `says` and
  // leaves storedName and marked at empty values that are not looked at; a successful row does the
  // reverse.
  struct Case {
    std::vector<UserRecord> onFile;
    std::string arguments;
    int exitCode;
    const char* says;        // on standard error, when refused
    const char* storedName;  // the one record after, when written
    bool marked;             // its key carries the sysop mark
  };
  // The exit code tells two kinds of refusal apart. An argument that is wrong in itself, such as
  // site 81 or a Security with blanks, gives 2; one that breaks a rule about the user, such as
  // action 4 for an operator, gives 1.
  const Case cases[] = {
      {{}, "add 'Ann Smith' --sysop 46 --action 4", 1, "update action is 1..3, not 4", "", false},
      {{}, "add 'Ann Smith' --sysop 46 --action 0", 1, "update action is 1..3, not 0", "", false},
      {{}, "add 'Ann Smith' --sysop 46 --action 3", 0, "", "Ann Smith%46%", true},
      {{kOperator},
       "set 'Ann Smith' --action 4",
       1,
       "--no-sysop makes him an ordinary user",
       "",
       false},
      {{kOperator}, "set 'Ann Smith' --sysop 24", 0, "", "Ann Smith%24%", true},
      {{kOperator}, "set 'Ann Smith' --no-sysop --action 4", 0, "", "Ann Smith", false},
      {{kLostMark}, "set 'Ann Smith%46%' --sysop 24", 1, "update action is 1..3", "", false},
      {{kLostMark}, "set 'Ann Smith%46%' --sysop 24 --action 1", 0, "", "Ann Smith%24%", true},
      {{kLostMark}, "set 'Ann Smith%46%' --no-sysop", 0, "", "Ann Smith", false},
      {{}, "add 'Bob%7%' --no-letter", 1, "carries a site tag", "", false},
      {{}, "add 'Bob%7%' --sysop 9 --no-letter", 0, "", "Bob%9%", true},
      {{}, "add 'Bob' --sysop 0", 2, "Site 0 refused: 1..80", "", false},
      {{}, "add 'Bob' --sysop 81", 2, "Site 81 refused: 1..80", "", false},
      {{}, "list --site abc", 2, "Site abc refused: 1..80", "", false},
      {{}, "add Bob --security ' 10 '", 2, "Security \" 10 \" refused", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    // The file is written anew for each row, so no row depends on what an earlier one stored; an
    // empty list makes an empty database.
    testing::WriteBytes("USERS.TDB", testing::RecordBytes(c.onFile));
    const std::vector<std::uint8_t> before = testing::ReadBytes("USERS.TDB");
    // An add would write a letter, which this test has no use for, so the option is appended. Rows
    // that already end with it are left alone, or it would be given twice.
    const bool add = c.arguments.starts_with("add") && !c.arguments.ends_with("--no-letter");
    const CommandOutcome run = Tavomgr(c.arguments + (add ? " --no-letter" : ""));
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    if (c.exitCode != 0) {
      EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
      // A refusal must come before the first write: the file is compared byte for byte, not just
      // by its names.
      EXPECT_EQ(testing::ReadBytes("USERS.TDB"), before);
      continue;
    }
    const std::vector<UserRecord> after = StoredRecords();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].Name(), c.storedName);
    // Dividing by the mark leaves the leading digit: 2345678 gives 2 for an operator, 1345678
    // gives 1 for an ordinary user.
    EXPECT_EQ(after[0].DecodedKey() / formats::kSysopMark == 2, c.marked);
    // A user added by the verb gets a random key, so the lower digits can be foretold just for the
    // rows that began with a record. Changing the site, or dropping the mark, must keep 345678, or
    // his passwords would change.
    if (!c.onFile.empty()) {
      EXPECT_EQ(after[0].DecodedKey() % formats::kSysopMark, 345678)
          << "the passwords come from the key without the mark";
    }
  }
}

// Names are compared without tag, outer blanks and letter case. The pairs try the operator first
// and the ordinary user first, because the stored name carries the tag in one order and the new
// one in the other.
TEST_F(VerbRulesTest, OneBbsNameIsOneUserWhateverTheTagOrTheBlanks) {
  struct Case {
    std::vector<std::string> first;  // verbs that all succeed
    std::string then;                // refused as a duplicate
  };
  const Case cases[] = {
      {{"add \"ann o'neil\" --sysop 12"}, "add \"Ann O'neil\""},
      {{"add \"Ann O'neil\""}, "add \"ann o'neil\" --sysop 12"},
      {{"add 'Ann One'"}, "add '  Ann One'"},
      {{"add 'Ann One'"}, "add 'Ann One  '"},
      {{"add 'Ann One' --sysop 3"}, "add 'ann one' --sysop 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.then);
    // Each pair starts from an empty database; otherwise the Ann One of an earlier row would
    // already make the first verb fail.
    testing::WriteBytes("USERS.TDB", {});
    for (const std::string& verb : c.first) {
      const CommandOutcome run = Tavomgr(verb + " --no-letter");
      ASSERT_EQ(run.exitCode, 0) << verb << run.err;
    }
    // Taken after the first verbs and before the refused one, so the comparison below covers the
    // refused verb alone.
    const std::vector<std::uint8_t> before = testing::ReadBytes("USERS.TDB");
    const CommandOutcome run = Tavomgr(c.then + (c.then.starts_with("add") ? " --no-letter" : ""));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("Duplicate name, nothing to do"), std::string::npos) << run.err;
    EXPECT_EQ(testing::ReadBytes("USERS.TDB"), before);
  }
  testing::WriteBytes("USERS.TDB", {});
  // Blanks at the ends are cut and each word gets a capital, but the three blanks between the
  // words stay: "  ann   two  " is stored as "Ann   Two".
  ASSERT_EQ(Tavomgr("add '  ann   two  ' --no-letter").exitCode, 0);
  EXPECT_EQ(testing::StoredNames(), std::vector<std::string>{"Ann   Two"});
}

TEST_F(VerbRulesTest, TheCsvImportKeepsTheSameRules) {
  // `names` is the whole database after the run, so for a refused file it is empty.
  struct Case {
    const char* csv;
    const char* says;  // "" when it is taken
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"name,sysop,site\nBob%7%,false,\n", "line 2: name Bob%7% carries a site tag", {}},
      {"name,sysop,site\nBob%7%,true,9\n", "", {"Bob%9%"}},
      {"name,sysop,site\n\"  Ann One  \",,\nBob,true,7\n", "", {"Ann One", "Bob%7%"}},
      {"name,sysop,site\nAnn One,,\n\" ann one\",,\n", "line 3: the name of line 2 again", {}},
      {"name,sysop,site\nAnn One,,\nANN ONE,true,3\n", "line 3: the name of line 2 again", {}},
      {"name,sysop,site,action\nBob,true,7,5\n", "line 2: a site operator's update action", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.csv);
    testing::WriteBytes("USERS.TDB", {});
    testsupport::WriteFileBytes("new.csv", c.csv);
    const CommandOutcome run = Tavomgr("add --from-csv new.csv --no-letters");
    // An empty `says` marks a file that must be taken; for the others both the exit code and the
    // message are checked.
    if (*c.says != '\0') {
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    } else {
      EXPECT_EQ(run.exitCode, 0) << run.err;
    }
    // Compared after success and refusal alike, which catches an import that reports an error but
    // has stored the rows before it.
    EXPECT_EQ(testing::StoredNames(), c.names);
  }
  // A database holding Ann's operator record refuses her ordinary row.
  testing::WriteBytes("USERS.TDB", testing::RecordBytes({kOperator}));
  testsupport::WriteFileBytes("new.csv", "name\nann smith\n");
  // Here the clash is with the database and not with another row, so the message is the one a
  // single add gives, preceded by the line. The name appears in its capitalised form, without the
  // tag of the record it met.
  const CommandOutcome known = Tavomgr("add --from-csv new.csv --no-letters");
  EXPECT_EQ(known.exitCode, 1);
  EXPECT_NE(known.err.find("line 2: Duplicate name, nothing to do: Ann Smith"), std::string::npos)
      << known.err;
}

// The list of operators read back into another database gives the same
// records: each mark, each tag once, each action.
TEST_F(VerbRulesTest, OperatorsSurviveTheCsvRoundTrip) {
  // Both ways of moving an operator to another site are on the list by the end: Ann goes from 46
  // to 7 and Bob from 24 to 12, so an old tag left behind would show in the names below. Carl
  // stays an ordinary user for comparison.
  for (const char* verb :
       {"add 'Ann Smith' --sysop 46 --action 2 --no-letter", "add 'Bob' --sysop 24 --no-letter",
        "set bob --sysop 12", "add 'Carl' --no-letter", "set 'ann smith' --sysop 7"}) {
    const CommandOutcome run = Tavomgr(verb);
    ASSERT_EQ(run.exitCode, 0) << verb << run.err;
  }
  const CommandOutcome csv = Tavomgr("list --format csv");
  ASSERT_EQ(csv.exitCode, 0) << csv.err;
  std::filesystem::create_directory("copy");
  // The second directory needs the administrator's own files before tavomgr can run there; its
  // user database comes from the import alone.
  WriteAdministratorFiles("copy");
  testsupport::WriteFileBytes("copy/users.csv", csv.out);
  const CommandOutcome imported = Tavomgr("add --from-csv users.csv --no-letters", "copy");
  ASSERT_EQ(imported.exitCode, 0) << imported.err;
  // Listing the copy must give the same text, so nothing the list shows is lost or altered on the
  // way in.
  EXPECT_EQ(Tavomgr("list --format csv", "copy").out, csv.out);
  const std::vector<UserRecord> original = StoredRecords();
  ASSERT_EQ(original.size(), 3u);
  EXPECT_EQ(original[0].Name(), "Ann Smith%7%");
  EXPECT_EQ(original[1].Name(), "Bob%12%");
  // StoredRecords reads from the current directory, so the test steps into the copy and back out
  // again before anything else uses a relative path.
  std::filesystem::current_path("copy");
  const std::vector<UserRecord> copied = StoredRecords();
  std::filesystem::current_path("..");
  ASSERT_EQ(copied.size(), original.size());
  for (std::size_t i = 0; i < copied.size(); ++i) {
    EXPECT_EQ(copied[i].Name(), original[i].Name());
    EXPECT_EQ(copied[i].Attribute(), original[i].Attribute());
    // Each imported user is new and has a random key, so the leading digit, the mark, is all that
    // can agree between the two databases.
    EXPECT_EQ(copied[i].DecodedKey() / formats::kSysopMark,
              original[i].DecodedKey() / formats::kSysopMark);
  }
}

}  // namespace
}  // namespace manager

namespace manager {
namespace {

// Gives the permission bits alone. When the file cannot be examined the result is 07777, which no
// masked mode can equal, so a missing file fails the comparison and does not pass as some mode.
unsigned ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777U : 07777U;
}

// Every file that holds a user's key or his passwords is its owner's alone
// when a writer creates it, whatever the umask; one the administrator gave
// a mode of his own keeps it.
TEST_F(VerbRulesTest, FilesHoldingKeysAreTheOwnersAloneUnderAnyUmask) {
  testsupport::WriteFileBytes("new.csv", "name\nCarl\nDora\n");
  // The order matters: Bob, Carl and Dora must have been added before the verbs that change,
  // delete or write to them. /C comes last and writes the file for the sites.
  const char* writers[] = {"add 'Ann One'",
                           "add Bob --no-letter",
                           "add --from-csv new.csv",
                           "set bob --security 5",
                           "delete dora",
                           "letter carl",
                           "/C"};
  for (const char* writer : writers) {
    // The umask has to be set in the shell that starts the program. With 022 a file created in the
    // ordinary way would be 0644, so 0600 shows that the writer sets the mode itself.
    const CommandOutcome run = testsupport::RunCommand(
        "umask 022 && " + testsupport::ShellQuoted(std::string(TAVO_BIN_DIR) + "/tavomgr") + " " +
        writer);
    ASSERT_EQ(run.exitCode, 0) << writer << run.err;
    // The whole directory is looked at after every writer, so a file is caught after the first
    // verb that leaves it too open, and the message names that verb.
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      const std::string name = entry.path().filename();
      // The first pattern takes in the database, its backup and the file for the sites, the second
      // the letters. REPORT.TXT is the template the letters are made from and holds no user's
      // data, so its mode is free.
      const bool secret = name.starts_with("USERS.") || name.ends_with(".TXT");
      if (!secret || name == "REPORT.TXT") continue;
      EXPECT_EQ(ModeOf(name), 0600U) << writer << ": " << name;
    }
  }
  // The loop checks just the files it finds. These two lines make sure that it had the backup and
  // the file for the sites to look at.
  EXPECT_TRUE(std::filesystem::exists("USERS.TVO"));
  EXPECT_TRUE(std::filesystem::exists("USERS.BAK"));
  // Both modes differ from 0600 and from each other, so a writer that replaced the file and forgot
  // to carry over its mode would be noticed.
  ASSERT_EQ(::chmod("USERS.TDB", 0640), 0);
  ASSERT_EQ(::chmod("USERS.TVO", 0644), 0);
  for (const char* writer : {"add Eve --no-letter", "/C"}) {
    ASSERT_EQ(Tavomgr(writer).exitCode, 0) << writer;
  }
  EXPECT_EQ(ModeOf("USERS.TDB"), 0640U);
  EXPECT_EQ(ModeOf("USERS.TVO"), 0644U) << "a file sent to the sites may be made readable";
}

}  // namespace
}  // namespace manager

namespace manager {
namespace {

// A CSV file in each encoding an export may come in, read as what it is or
// refused with its line; never read as another without a word.
TEST_F(VerbRulesTest, CsvFilesAreReadInTheirEncodingOrRefused) {
  // `csv` and `options` are the input. `says` is looked for on standard error in every row, as the
  // count of users added is reported there too. An empty `names` stands for a refusal.
  struct Case {
    std::string csv;
    std::string options;
    const char* says;  // on standard error
    std::vector<std::string> names;
  };
  // Names are stored in code page 437, whatever the file used. The e with an acute accent is C3 A9
  // in UTF-8 and E9 in latin1 and cp1252, and all of them must end as 82. The u with two dots is
  // C3 BC in UTF-8 and 81 in code page 437, but 81 is no character in cp1252 and cannot begin one
  // in UTF-8, which is what the refused rows build on.
  const Case cases[] = {
      {"name\nJos\xC3\xA9 One\n", "", "1 user added from new.csv", {"Jos\x82 One"}},
      {"\xEF\xBB\xBFname\nJos\xC3\xA9 One\n", "", "1 user added", {"Jos\x82 One"}},
      {"name\nAnn\nJos\xE9 One\n",
       "",
       "line 3: not UTF-8 text; give its encoding with --encoding",
       {}},
      {"name\nJos\xE9 One\n", "--encoding latin1", "1 user added", {"Jos\x82 One"}},
      {"name\nJos\xE9 One\n", "--encoding CP1252", "1 user added", {"Jos\x82 One"}},
      {"name\nAnn\nJos\x81\n", "--encoding cp1252", "line 3: byte 0x81 is no cp1252 character", {}},
      {"name\nJ\x81rgen\n", "--encoding cp437", "1 user added", {"J\x81rgen"}},
      {"name\nJ\xC3\xBCrgen\nJ\x81rgen\n", "", "line 3: not UTF-8 text", {}},
      {"name\nJ\xC3\xBCrgen\nJ\x81rgen\n",
       "--encoding cp437",
       "line 2 is UTF-8 text and line 3 is not: mixed encodings",
       {}},
      {"name\nJ\xC3\xBCrgen\n", "--encoding latin1", "line 2: UTF-8 text, not latin1", {}},
      {"\xEF\xBB\xBFname\nAnn\n", "--encoding cp437", "line 1: a UTF-8 byte order mark", {}},
      {"name\nAnn\n", "--encoding utf16", "encoding utf16 refused: cp437, latin1 or cp1252", {}},
      {"name\n\xC3\x98rjan \xC3\x85s\n",
       "",
       "character 1 (\xC3\x98) has no code page 437 form",
       {}},
      {"name\nBob\n\xC3\x98rjan \xC3\x85s\n\xC5\x81ukasz\n",
       "--transliterate",
       "line 3: \xC3\x98rjan \xC3\x85s added as Orjan \xC3\x85s\n"
       "tavomgr add: line 4: \xC5\x81ukasz added as Lukasz\n"
       "tavomgr add: 3 users added from new.csv\n",
       {"Bob", "Lukasz", "Orjan \x8Fs"}},
      {"name\n\xE6\xBC\xA2\n", "--transliterate", "nor a nearest one", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.csv + " " + c.options);
    testing::WriteBytes("USERS.TDB", {});
    testsupport::WriteFileBytes("new.csv", c.csv);
    const CommandOutcome run = Tavomgr("add --from-csv new.csv --no-letters " + c.options);
    // Three results are possible: 0 when names are expected, 2 for an encoding the option does not
    // know, as utf16, and 1 for a file whose contents are refused.
    EXPECT_EQ(run.exitCode,
              c.names.empty() ? (c.options.find("utf16") != std::string::npos ? 2 : 1) : 0)
        << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(testing::StoredNames(), c.names);
  }
  // A single add follows the same replacement rule, with no line number in the message. The whole
  // of standard error is compared, so the outer blanks must be gone from the name there too.
  const CommandOutcome one = Tavomgr("add '  \xC5\x81ukasz Two ' --transliterate --no-letter");
  EXPECT_EQ(one.exitCode, 0) << one.err;
  EXPECT_EQ(one.err, "tavomgr add: \xC5\x81ukasz Two added as Lukasz Two\n");
  // Without a file to read, --encoding has no meaning and is refused as a wrong argument.
  EXPECT_EQ(Tavomgr("add Ann --encoding latin1 --no-letter").exitCode, 2);
}

}  // namespace
}  // namespace manager

namespace manager {
namespace {

// Takes the first column of each row after the header. Starting at 1 also covers a list with no
// rows at all, where the loop does not run.
std::vector<std::string> ListedNames(const std::string& csv) {
  std::vector<std::string> names;
  const std::vector<std::vector<std::string>> rows = testing::ParseCsv(csv);
  for (std::size_t i = 1; i < rows.size(); ++i) names.push_back(rows[i][0]);
  return names;
}

TEST_F(VerbRulesTest, ListFiltersBySubscriptionEndAndLastUpdate) {
  // An empty end date is stored as 0, which stands for no date. TextToDate takes month, day and
  // year, while the options of the verb are written year first.
  const auto user = [](const char* name, const char* ends, const char* updated) {
    UserRecord record = testing::StoredUser(name, 1234567, 10, formats::kNormalUpdate,
                                            *ends == '\0' ? 0 : kit::TextToDate(ends));
    record.SetLastUpdate(kit::TextToDate(updated));
    return record;
  };
  // The dates sit on and next to the turn of the year and the end of January, so an option that
  // treats its own day wrongly moves one user in or out.
  testing::WriteBytes("USERS.TDB", testing::RecordBytes({user("Ann", "12-31-2026", "06-01-2026"),
                                                         user("Bob", "01-01-2027", "12-31-2026"),
                                                         user("Carl", "01-31-2027", "01-01-2027"),
                                                         user("Dora", "02-01-2027", "01-02-2027"),
                                                         user("Eve", "", "01-01-2020")}));
  struct Case {
    std::string filters;
    std::vector<std::string> names;
  };
  // Both expiry options leave out the day they name: Ann, who ends on 2026-12-31, is not after it,
  // and Carl, who ends on 2027-01-31, is not before it. --updated-since includes its day, which
  // brings in Carl. Eve has no date and counts as earlier than any. Two options together must both
  // hold.
  const Case cases[] = {
      {"--expires-before 2027-01-01", {"Ann", "Eve"}},
      {"--expires-after 2026-12-31 --expires-before 2027-02-01", {"Bob", "Carl"}},
      {"--expires-after 2027-01-31", {"Dora"}},
      {"--updated-since 2027-01-01", {"Carl", "Dora"}},
      {"--updated-since 2026-12-31 --expires-before 2027-01-31", {"Bob"}},
  };
  for (const Case& c : cases) {
    const CommandOutcome run = Tavomgr("list --format csv " + c.filters);
    ASSERT_EQ(run.exitCode, 0) << c.filters << run.err;
    EXPECT_EQ(ListedNames(run.out), c.names) << c.filters;
  }
  // The first has the form of a date but names a day that does not exist; the second is no date at
  // all. Either ends with 2 before anything is listed.
  for (const char* bad : {"--expires-before 2027-02-30", "--updated-since none"}) {
    const CommandOutcome run = Tavomgr(std::string("list ") + bad);
    EXPECT_EQ(run.exitCode, 2) << bad;
    EXPECT_NE(run.err.find("refused"), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace manager

namespace manager {
namespace {

// Both names give the file JÖRGSMI.TXT, as they agree in the characters it is made from, so each
// letter written replaces the other user's. Each step below depends on whose letter the step
// before left on the disk.
TEST_F(VerbRulesTest, ALetterOverAnotherUsersLetterIsToldAndAUtf8CopyGoesToMail) {
  const CommandOutcome ann = Tavomgr("add 'J\xC3\xB6rg Smith'");
  ASSERT_EQ(ann.exitCode, 0) << ann.err;
  // For the first letter there is nothing to replace, so standard error must stay empty.
  EXPECT_EQ(ann.err, "");
  const CommandOutcome other = Tavomgr("add 'J\xC3\xB6rg Smithers'");
  ASSERT_EQ(other.exitCode, 0) << other.err;
  EXPECT_EQ(other.out, "J\xC3\x96RGSMI.TXT\n");
  EXPECT_EQ(
      other.err,
      "tavomgr add: J\xC3\x96RGSMI.TXT was the letter of J\xC3\xB6rg Smith as well; it is now "
      "J\xC3\xB6rg Smithers's\n");
  // Now the other way round: the file holds the letter of Smithers, and writing the one for Smith
  // has to name him.
  const CommandOutcome again = Tavomgr("letter 'j\xC3\xB6rg smith'");
  EXPECT_NE(
      again.err.find("tavomgr letter: J\xC3\x96RGSMI.TXT was the letter of J\xC3\xB6rg Smithers"),
      std::string::npos)
      << again.err;
  // The same user's letter written again is no other's.
  EXPECT_EQ(Tavomgr("letter 'j\xC3\xB6rg smith'").err.find("J\xC3\xB6rg Smith as well"),
            std::string::npos);

  const std::string letter = testsupport::ReadFileBytes("J\xC3\x96RGSMI.TXT");
  // The file keeps code page 437, where the o with two dots is the single byte 94. rfind with
  // position 0 tests the beginning of the text alone.
  ASSERT_EQ(letter.rfind("Dear J\x94rg Smith,\r\n", 0), 0u) << letter;
  std::string expected;
  // Builds the text the mail copy should have from the letter itself: each carriage return is
  // dropped and byte 94 becomes C3 B6, with all else unchanged. It knows this one character, so
  // another beyond ASCII in the template would need its own replacement here.
  for (char c : letter) {
    if (c == '\r') continue;
    expected += c == '\x94' ? std::string("\xC3\xB6") : std::string(1, c);
  }
  const CommandOutcome mail = Tavomgr("letter 'j\xC3\xB6rg smith' --utf8");
  ASSERT_EQ(mail.exitCode, 0) << mail.err;
  EXPECT_EQ(mail.out, expected);
  // "-o -" means standard output, the same as giving no -o.
  EXPECT_EQ(Tavomgr("letter 'j\xC3\xB6rg smith' --utf8 -o -").out, expected);
  ASSERT_EQ(Tavomgr("letter 'j\xC3\xB6rg smith' --utf8 -o mail.txt").exitCode, 0);
  EXPECT_EQ(testsupport::ReadFileBytes("mail.txt"), expected);
  // The mail copy holds the passwords too, so it gets the same mode as the letters.
  EXPECT_EQ(ModeOf("mail.txt"), 0600U);
  // The same -o without --utf8 ends with 2, the code for wrong arguments.
  EXPECT_EQ(Tavomgr("letter 'j\xC3\xB6rg smith' -o mail.txt").exitCode, 2);
}

}  // namespace
}  // namespace manager
