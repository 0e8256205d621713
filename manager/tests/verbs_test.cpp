// The verbs for scripts as a script meets them: bad input refused in one
// line with nothing changed, the CSV import all or nothing, the list read
// back by a JSON parser and a CSV reader, the lock of the database.

#include "manager/commands/verbs.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "formats/user_record.h"
#include "kit/refusal.h"
#include "manager/commands/write_refusals.h"
#include "manager_fixture.h"
#include "platform/file_name_lock.h"
#include "platform/record_file.h"
#include "verbs_fixture.h"

namespace manager {
namespace {

namespace fs = std::filesystem;
using testing::VerbsTest;
using testsupport::CommandOutcome;

std::size_t Lines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

std::vector<std::string> DirectoryNames() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A write the verbs refuse fails the verb, in its one line; only a written
// record lets it go on to say it succeeded.
TEST(WriteRefusals, EveryOutcomeButWrittenFailsTheVerbInItsLine) {
  struct Case {
    WriteOutcome outcome;
    const char* line;  // none: no failure
  };
  const Case cases[] = {
      {WriteOutcome::kWritten, nullptr},
      {WriteOutcome::kDuplicate, "Duplicate name, nothing to do: Ann"},
      {WriteOutcome::kChangedElsewhere,
       "USERS.TDB was changed by another program; nothing written"},
  };
  for (const Case& c : cases) {
    if (!c.line) {
      EXPECT_NO_THROW(commands::RefuseUnless(c.outcome, "Ann"));
      continue;
    }
    try {
      commands::RefuseUnless(c.outcome, "Ann");
      ADD_FAILURE() << c.line << ": no failure";
    } catch (const kit::Refusal& failure) {
      EXPECT_EQ(std::string(failure.what()), c.line);
      EXPECT_EQ(failure.Code(), kit::kExitRefused);
    }
  }
}

class VerbInputTest : public testing::VerbsTest {
 protected:
  void SetUp() override {
    VerbsTest::SetUp();
    testing::WriteBytes("USERS.TDB",
                        testing::RecordBytes({testing::StoredUser("Ann Smith", 1234567),
                                              testing::StoredUser("Bob%7%", 2345678),
                                              testing::StoredUser(std::string(33, 'L'), 1456789),
                                              testing::StoredUser("Zed", 1999999)}));
    testsupport::WriteFileBytes("fields.csv", "name,security\r\nBob Two,5\r\nBob Three\r\n");
    testsupport::WriteFileBytes("quotes.csv", "name\nBo\"b\n");
    testsupport::WriteFileBytes("open.csv", "name\n\"Bob\n");
    testsupport::WriteFileBytes("binary.csv", std::string("name\nBob\0Two\n", 13));
    testsupport::WriteFileBytes("column.csv", "name,colour\nBob,red\n");
  }
};

TEST_F(VerbInputTest, BadInputIsOneLineAndChangesNothing) {
  struct Case {
    std::string arguments;
    int exitCode;
    const char* says;
  };
  const Case cases[] = {
      {"frobnicate", 2, "unknown verb frobnicate"},
      {"list --colour", 2, "--colour"},
      {"list --format xml", 2, "xml"},
      {"add Bob --subdate 2026-02-30", 2, "date 2026-02-30 refused"},
      {"add Bob --subdate 31-13-2026", 2, "date 31-13-2026 refused"},
      {"add Bob --subdate tomorrow", 2, "date tomorrow refused"},
      {"add Bob --security 65536", 2, "Security 65536 refused: 0..65535"},
      {"set 'Ann Smith' --security -1", 2, "Security -1 refused"},
      {"add Bob --action 6", 2, "Action 6 refused: 0..5"},
      {"add Bob --level 1 --security 5", 2, "excludes"},
      {"add Bob --level 9", 1, "level 9 is not defined in TAVOMGR.CFG"},
      {"add 'Ann Smith'", 1, "Duplicate name, nothing to do: Ann Smith"},
      {"add 'ann smith' --no-letter", 1, "Duplicate name"},
      {"add ''", 2, "empty name"},
      {"add '   '", 2, "empty name"},
      {"add 'Abcdefghijklmnopqrstuvwxyz'", 2, "name of 26 characters; at most 25"},
      {"add 'Bob \xE2\x82\xAC'", 2, "character 5 (\xE2\x82\xAC) has no code page 437 form"},
      {"add 'Bob \xFF'", 2, "character 5 is no UTF-8"},
      {"set 'Ann Smith'", 2, "nothing to change"},
      {"set 'Ann Smith' --sysop 1000", 2, "Site 1000 refused"},
      {"set 'Ann Smith' --sysop 7 --no-sysop", 2, "excludes"},
      {"set " + std::string(33, 'L') + " --sysop 7", 1, "Name too long for the site tag %7%"},
      {"set Nobody --security 5", 1, "no user Nobody in USERS.TDB"},
      {"show Nobody", 1, "no user Nobody"},
      {"delete 'Ann Smith' Nobody", 1, "no user Nobody"},
      {"passwords 'Ann Smith' --site 13", 1, "site 13 is not one of the sites 1..12"},
      {"add --from-csv missing.csv", 1, "cannot open the file missing.csv"},
      {"add --from-csv fields.csv", 1, "line 3: 1 fields; the header has 2; nothing written"},
      {"add --from-csv quotes.csv", 1, "line 2: a quote or CR inside a field"},
      {"add --from-csv open.csv", 1, "line 2: a quote that is never closed"},
      {"add --from-csv binary.csv", 1, "line 2: byte 0 is in no text"},
      {"add --from-csv column.csv", 1, "line 1: no column is named \"colour\""},
      {"add --from-csv fields.csv Bob", 2, "excludes"},
  };
  const std::vector<std::uint8_t> before = testing::ReadBytes("USERS.TDB");
  const std::vector<std::string> files = DirectoryNames();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const CommandOutcome run = Tavomgr(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    // An unknown verb is told with the usage below it, as an unknown option is.
    EXPECT_EQ(Lines(run.err), c.arguments == "frobnicate" ? 5u : 1u) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(testing::ReadBytes("USERS.TDB"), before);
    EXPECT_EQ(DirectoryNames(), files);
  }
}

TEST_F(VerbInputTest, NamesAreFoundByTheirNameOrTheOperatorsNameWithoutTag) {
  for (const char* name : {"'ann smith'", "bob", "'BOB%7%'"}) {
    const CommandOutcome run = Tavomgr(std::string("show ") + name + " --format json");
    ASSERT_EQ(run.exitCode, 0) << name << run.err;
    EXPECT_FALSE(nlohmann::json::parse(run.out)["name"].get<std::string>().empty());
  }
  testing::WriteBytes("USERS.TDB", testing::RecordBytes({testing::StoredUser("Bob%7%", 2345678),
                                                         testing::StoredUser("Bob%9%", 2345679)}));
  const CommandOutcome both = Tavomgr("show Bob");
  EXPECT_EQ(both.exitCode, 1);
  EXPECT_NE(both.err.find("Bob runs several sites (Bob%7%, Bob%9%)"), std::string::npos)
      << both.err;
}

class CsvImportTest : public testing::VerbsTest {
 protected:
  static std::string Rows(int count, int badAt) {
    std::string csv = "security,name,subdate\n";
    for (int i = 0; i < count; ++i) {
      // Backwards, so that the import has to put them in order.
      const std::string name = "User " + std::to_string(1999 - i);
      csv += (i == badAt ? "70000" : std::to_string(i % 100)) + "," + name + ",2030-01-31\n";
    }
    return csv;
  }
};

TEST_F(CsvImportTest, OneBadRowAmongAThousandWritesNothingAndNamesIt) {
  testing::WriteBytes("USERS.TDB", testing::RecordBytes({testing::StoredUser("Ann")}));
  const std::vector<std::uint8_t> before = testing::ReadBytes("USERS.TDB");
  testsupport::WriteFileBytes("new.csv", Rows(1000, 617));
  const CommandOutcome run = Tavomgr("add --from-csv new.csv");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "tavomgr add: line 619: Security 70000 refused: 0..65535; nothing written\n");
  EXPECT_EQ(testing::ReadBytes("USERS.TDB"), before);
  EXPECT_FALSE(testing::Exists("USER.TXT"));
}

TEST_F(CsvImportTest, AThousandGoodRowsAreAllInInNameOrder) {
  testing::WriteBytes(
      "USERS.TDB", testing::RecordBytes({testing::StoredUser("Ann"), testing::StoredUser("Zed")}));
  testsupport::WriteFileBytes("new.csv", Rows(1000, -1));
  const CommandOutcome run = Tavomgr("add --from-csv new.csv --no-letters");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> names = testing::StoredNames();
  ASSERT_EQ(names.size(), 1002u);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << names[1];
  EXPECT_EQ(names.front(), "Ann");
  EXPECT_EQ(names[1], "User 1000");
  EXPECT_EQ(names.back(), "Zed");
}

TEST_F(CsvImportTest, ANameOnFileOrTwiceInTheFileIsRefusedWithItsLines) {
  testing::WriteBytes("USERS.TDB", testing::RecordBytes({testing::StoredUser("Ann")}));
  const std::vector<std::uint8_t> before = testing::ReadBytes("USERS.TDB");
  testsupport::WriteFileBytes("twice.csv", "name\nBob\nbob\n");
  testsupport::WriteFileBytes("known.csv", "name\nBob\nANN\n");
  const CommandOutcome twice = Tavomgr("add --from-csv twice.csv --no-letters");
  EXPECT_EQ(twice.err, "tavomgr add: line 3: the name of line 2 again; nothing written\n");
  const CommandOutcome known = Tavomgr("add --from-csv known.csv --no-letters");
  EXPECT_EQ(known.err,
            "tavomgr add: line 3: Duplicate name, nothing to do: Ann; nothing written\n");
  EXPECT_EQ(testing::ReadBytes("USERS.TDB"), before);
}

// Names that need quoting in CSV and escaping in JSON, and letters beyond ASCII.
TEST_F(VerbsTest, ListReadsBackAsJsonAndAsCsv) {
  const std::vector<std::string> names = {"Smith, John", "Al \"ace\" Jones",
                                          "\xC3\x84nnchen M\xC3\xBCller",
                                          "\xC3\x85se \xC3\x86r\xC3\xB6"};
  for (const std::string& name : names) {
    const CommandOutcome run = Tavomgr("add " + testsupport::ShellQuoted(name) + " --no-letter");
    ASSERT_EQ(run.exitCode, 0) << run.err;
  }
  ASSERT_EQ(Tavomgr("set 'smith, john' --sysop 7 --subdate none").exitCode, 0);
  std::vector<std::string> sorted = {names[1], names[0], names[2], names[3]};

  const CommandOutcome json = Tavomgr("list --format json");
  ASSERT_EQ(json.exitCode, 0) << json.err;
  const nlohmann::json users = nlohmann::json::parse(json.out);
  ASSERT_EQ(users.size(), 4u);
  for (std::size_t i = 0; i < users.size(); ++i) {
    EXPECT_EQ(users[i]["name"], sorted[i]);
    EXPECT_EQ(users[i]["action"], 1);
    EXPECT_EQ(users[i]["action_name"], "Normal update");
    EXPECT_FALSE(users[i].contains("key"));
  }
  EXPECT_EQ(users[1]["sysop"], true);
  EXPECT_EQ(users[1]["site"], 7);
  EXPECT_TRUE(users[1]["subdate"].is_null());
  EXPECT_EQ(users[0]["site"], nullptr);

  const CommandOutcome csv = Tavomgr("list --format csv");
  ASSERT_EQ(csv.exitCode, 0) << csv.err;
  const std::vector<std::vector<std::string>> rows = testing::ParseCsv(csv.out);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"name", "subdate", "security", "action",
                                               "action_name", "sysop", "site", "last_update"}));
  for (std::size_t i = 1; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i].size(), 8u);
    EXPECT_EQ(rows[i][0], sorted[i - 1]);
  }
  EXPECT_EQ(rows[2][1], "none");
  EXPECT_EQ(rows[2][5], "true");
  EXPECT_EQ(rows[2][6], "7");

  // The list's CSV is an import file: another database made from it lists the same.
  fs::create_directory("copy");
  WriteAdministratorFiles("copy");
  testsupport::WriteFileBytes("copy/users.csv", csv.out);
  const CommandOutcome imported = Tavomgr("add --from-csv users.csv --no-letters", "copy");
  ASSERT_EQ(imported.exitCode, 0) << imported.err;
  EXPECT_EQ(Tavomgr("list --format csv", "copy").out, csv.out);
}

TEST_F(VerbsTest, AWriterIsRefusedAtOnceWhileAnotherAdministratorHoldsTheDatabase) {
  ASSERT_EQ(Tavomgr("add Ann --no-letter").exitCode, 0);
  platform::FileNameLock administrator;
  ASSERT_EQ(administrator.Lock("USERS.TDB", platform::LockMode::Exclusive, 0),
            platform::LockResult::Locked);
  const CommandOutcome add = Tavomgr("add Bob --no-letter", ".");
  EXPECT_EQ(add.exitCode, 1);
  EXPECT_EQ(
      add.err,
      "tavomgr add: ERROR: USERS.TDB is in use by another TAVOMGR or RA2TAVO; try again later\n");
  administrator.Unlock();
  // A reader (a compile) shares the database with a reading verb.
  ASSERT_EQ(administrator.Lock("USERS.TDB", platform::LockMode::Shared, 0),
            platform::LockResult::Locked);
  EXPECT_EQ(Tavomgr("show ann").exitCode, 0);
  EXPECT_EQ(testing::StoredNames(), std::vector<std::string>{"Ann"});
}

// Another program's USERS.TDB moved in while a verb writes (the importer's
// USERS.NEW, say), at the verb's first write, of the file that is to take the
// database's place: the verb fails in its line and the other program's file
// stays as it is. The verbs run in this process, so that the move comes
// between the verb's opening of the database and its replacement.
extern "C" void MoveOtherDatabaseIn(int /*signal*/) {
  (void)std::rename("OTHER.TDB", "USERS.TDB");
}

TEST_F(VerbsTest, AVerbWhoseDatabaseWasReplacedMeanwhileFailsAndLeavesItAsItIs) {
  struct Case {
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {{"delete", "Bob Jones"}},
      {{"add", "Cid Brown", "--no-letter"}},
      {{"set", "Ann Smith", "--sysop", "7"}},  // his tag moves him in the name order
      {{"add", "--from-csv", "new.csv", "--no-letters"}},
  };
  testsupport::WriteFileBytes("new.csv", "name\r\nDee Green\r\n");
  const std::vector<std::uint8_t> other =
      testing::RecordBytes({testing::StoredUser("Other Program", 1777777)});
  struct sigaction move {};
  move.sa_handler = MoveOtherDatabaseIn;
  struct sigaction was {};
  ASSERT_EQ(::sigaction(SIGUSR1, &move, &was), 0);
  for (const Case& c : cases) {
    const std::string command = c.arguments[0] + " " + c.arguments[1];
    testing::WriteBytes("USERS.TDB",
                        testing::RecordBytes({testing::StoredUser("Ann Smith", 1234567),
                                              testing::StoredUser("Bob Jones", 1345678)}));
    testing::WriteBytes("OTHER.TDB", other);
    std::vector<std::string> words = c.arguments;
    words.insert(words.begin(), "tavomgr");
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    ::testing::internal::CaptureStderr();
    platform::RaiseAtWriteCall(1, SIGUSR1);
    const int code = commands::RunVerb(static_cast<int>(words.size()), argv.data());
    platform::RaiseAtWriteCall(0, SIGUSR1);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, kit::kExitRefused) << command << ": " << said;
    EXPECT_NE(said.find("USERS.TDB was changed by another program; nothing written"),
              std::string::npos)
        << command << ": " << said;
    EXPECT_FALSE(fs::exists("OTHER.TDB")) << command << ": the move did not happen";
    EXPECT_EQ(testsupport::ReadFileBytes("USERS.TDB"), std::string(other.begin(), other.end()))
        << command;
  }
  ::sigaction(SIGUSR1, &was, nullptr);
}

TEST_F(VerbsTest, AddWritesTheLetterAndPrintsItsNameOnly) {
  const CommandOutcome run = Tavomgr("add 'jon doe' --level 2");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "JONOE.TXT\n");
  const std::string letter = testsupport::ReadFileBytes("JONOE.TXT");
  EXPECT_EQ(letter.rfind("Dear Jon Doe,\r\nuntil ", 0), 0u) << letter;
  const CommandOutcome again = Tavomgr("letter 'JON DOE'");
  EXPECT_EQ(again.out, "JONOE.TXT\n");
  EXPECT_EQ(testsupport::ReadFileBytes("JONOE.TXT"), letter);
  ASSERT_EQ(Tavomgr("set 'jon doe' --action 5").exitCode, 0);
  EXPECT_EQ(Tavomgr("letter 'jon doe'").exitCode, 1);
}

}  // namespace
}  // namespace manager
