// RA2TAVO as a whole: fixture files in, USERS.NEW, the screen and the exit
// status out.

#include "importer/run_importer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "import_fixture.h"
#include "importer/import_list.h"
#include "importer/import_records.h"
#include "kit/keys.h"
#include "kit/text_dates.h"
#include "platform/file_name_lock.h"
#include "platform/io_error.h"
#include "platform/record_file.h"

namespace importer::testing {

using formats::UserRecord;

namespace {

using formats::UserRecord;

class RunImporterTest : public ImportDirectory {
 protected:
  std::string Row(int y) const {
    std::string row = console->Row(y);
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row is
    // erased and "" comes back. Tests rely on this to check that a row is empty.
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
  }
  // Matches the name exactly, case included, unlike the importer's own comparison. The result
  // points into the caller's vector, so that vector must outlive it and stay unchanged; nullptr
  // means no such name.
  const UserRecord* Find(const std::vector<UserRecord>& records, const std::string& name) {
    auto it = std::find_if(records.begin(), records.end(),
                           [&](const UserRecord& r) { return r.Name() == name; });
    return it == records.end() ? nullptr : &*it;
  }
};

// Three BBS users go in and one of them equals a stored user but for case, so the count on the
// screen is 2: it tells how many users were added, not how many records were read.
TEST_F(RunImporterTest, ExistingUserWinsOverBbsUserDifferingOnlyInCase) {
  const UserRecord john = MakeStoredUser("JOHN SMITH", 1234567, 99, 3);
  WriteDatabase({john});
  WriteBbsUsers({MakeBbsUser("Zoe Adams", "05-17-59"), MakeBbsUser("john smith", "01-01-99", 5),
                 MakeBbsUser("Al Brown")});

  EXPECT_EQ(Run(), 0);

  const std::vector<UserRecord> out = ReadOutput();
  ASSERT_EQ(OutputNames(), (std::vector<std::string>{"Al Brown", "JOHN SMITH", "Zoe Adams"}));
  // Compares the whole record, so the security 5 of the BBS's "john smith" must not leak into the
  // stored user, nor may the key be drawn anew.
  EXPECT_EQ(out[1].bytes(), john.bytes());
  EXPECT_EQ(Row(17), "Done!");
  EXPECT_EQ(Row(18), "2 users were converted.");
  EXPECT_FALSE(std::filesystem::exists(kOutputTempName));
}

TEST_F(RunImporterTest, ConvertsTheFieldsOfBbsUsers) {
  WriteBbsUsers({MakeBbsUser("Fifty Nine", "05-17-59", 100), MakeBbsUser("Sixty", "05-17-60", 7),
                 MakeBbsUser("No Date", "", 65535), MakeBbsUser("Zero Date", "00-00-00"),
                 MakeBbsUser("Gone", "12-31-99", 200, true)});

  ASSERT_EQ(Run(), 0);

  const std::vector<UserRecord> out = ReadOutput();
  ASSERT_EQ(out.size(), 5u);
  struct Expected {
    std::string name;
    kit::PackedDate subDate;
    std::uint16_t security;
    std::uint8_t attribute;
  };
  // Two-digit years turn over between 59 and 60: "05-17-59" is read as 2059, "05-17-60" as 1960.
  // 65535 is the largest security the field holds and must pass unclipped. An empty date and
  // "00-00-00" both become 0, and the BBS's deleted flag becomes kDeleteUser.
  const Expected expected[] = {
      {"Fifty Nine", kit::TextToDate("05-17-2059"), 100, formats::kNormalUpdate},
      {"Sixty", kit::TextToDate("05-17-1960"), 7, formats::kNormalUpdate},
      {"No Date", 0, 65535, formats::kNormalUpdate},
      {"Zero Date", 0, 10, formats::kNormalUpdate},
      {"Gone", kit::TextToDate("12-31-1999"), 200, formats::kDeleteUser},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    const UserRecord* r = Find(out, e.name);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->SubDate(), e.subDate);
    EXPECT_EQ(r->Security(), e.security);
    EXPECT_EQ(r->Attribute(), e.attribute);
    // The date of the run is compared with a constant, so the test holds only while the run's
    // clock stands on that day.
    EXPECT_EQ(r->LastUpdate(), kit::TextToDate("12-23-2026"));
    const kit::UserKey key = r->DecodedKey();
    // New keys are drawn at random, so only their range can be checked: a leading 1 and six free
    // digits.
    EXPECT_GE(key, 1000000);
    EXPECT_LE(key, 1999999);
    // Nothing but the named fields: the bytes behind the name are zero.
    for (std::size_t i = 1 + r->Name().size(); i < formats::kMaxNameLength + 1; ++i) {
      // Byte 0 is the length and the name follows it, so for "Gone" the check starts at byte 5.
      // Leftovers of a longer name in a reused buffer would show up here.
      EXPECT_EQ(r->bytes()[i], 0) << "byte " << i;
    }
  }
  EXPECT_EQ(Row(18), "5 users were converted.");
}

// All three names have the same first 25 characters once case is ignored, "Abcdefghij Klmnopqrst
// Uvw". The first record in the file wins, which its security of 1 shows, and the two others are
// not counted.
TEST_F(RunImporterTest, LongBbsNamesAreCutAndCountOnceWhenTheirStartsAgree) {
  const std::string thirty = "Abcdefghij Klmnopqrst Uvwxyzab";  // 30 characters
  WriteBbsUsers({MakeBbsUser(thirty, "", 1), MakeBbsUser("ABCDEFGHIJ KLMNOPQRST UVWXYZZZ", "", 2),
                 MakeBbsUser("Abcdefghij Klmnopqrst Uvwx", "", 3)});

  ASSERT_EQ(Run(), 0);

  const std::vector<UserRecord> out = ReadOutput();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].Name(), thirty.substr(0, 25));
  EXPECT_EQ(out[0].Security(), 1);
  EXPECT_EQ(Row(18), "1 users were converted.");
}

// The 25-character limit applies to BBS names only. The 28-character BBS name is cut to the same
// 25 characters with which both stored names begin, and that is enough to keep it out. The two
// stored names share that start as well, yet both stay, as they differ in full. Only the
// 24-character name is new.
TEST_F(RunImporterTest, ExistingLongNamesStayWholeAndWinOverTheirCutBbsForm) {
  const std::string base = "Abcdefghij Klmnopqrst Uvw";  // 25 characters
  const std::string operatorName = base + "x%12%";
  const std::string longName = base + "yz Jr";
  WriteDatabase({MakeStoredUser(longName, 1000001), MakeStoredUser(operatorName, 2000002)});
  WriteBbsUsers({MakeBbsUser("ABCDEFGHIJ KLMNOPQRST UVWXYZ"), MakeBbsUser(base.substr(0, 24))});

  ASSERT_EQ(Run(), 0);

  // A name that is the start of another sorts before it; the two stored names are then ordered by
  // their 26th character, x before y.
  EXPECT_EQ(OutputNames(), (std::vector<std::string>{base.substr(0, 24), operatorName, longName}));
  EXPECT_EQ(Row(18), "1 users were converted.");
}

// Stored users go through the same sorting and duplicate check as BBS users but never add to the
// count, hence "0 users were converted."
TEST_F(RunImporterTest, EmptyBbsFileGivesTheExistingUsersSortedOnce) {
  WriteDatabase({MakeStoredUser("zed", 1000003), MakeStoredUser("Ann Smith%12%", 2000001),
                 MakeStoredUser("ANN SMITH", 1000001), MakeStoredUser("ann smith", 1000002),
                 MakeStoredUser("\x80lvis", 1000004), MakeStoredUser("Ann", 1000005)});
  WriteBbsUsers({});

  EXPECT_EQ(Run(), 0);

  const std::vector<UserRecord> out = ReadOutput();
  EXPECT_EQ(OutputNames(),
            (std::vector<std::string>{"Ann", "ANN SMITH", "Ann Smith%12%", "zed", "\x80lvis"}));
  // "ANN SMITH" and "ann smith" are one user, and the record that comes first in USERS.TDB is kept
  // with its key. The name beginning with byte 0x80 sorts last, which needs bytes compared as
  // unsigned; as signed values it would come before "Ann".
  EXPECT_EQ(out[1].DecodedKey(), 1000001);
  EXPECT_EQ(Row(17), "Done!");
  EXPECT_EQ(Row(18), "0 users were converted.");
}

TEST_F(RunImporterTest, MissingBbsFileLeavesAnEmptyOutput) {
  WriteDatabase({MakeStoredUser("Ann", 1000005)});
  // An older output of three 51-byte records stands in the way. The failed run must empty it, or
  // its users could be taken for the result of this run.
  WriteBytes("USERS.NEW", std::vector<std::uint8_t>(51 * 3, 7));

  EXPECT_EQ(Run(), 1);

  EXPECT_TRUE(OutputExists());
  EXPECT_TRUE(ReadBytes("USERS.NEW").empty());
  EXPECT_EQ(Row(17), "ERROR: Can not find the file USERS.BBS.");
  // Columns and rows are passed as in DOS, with column 1 the leftmost; attribute 12 is light red
  // on black.
  EXPECT_EQ(console->Attr(1, 17), 12);
  // What was looked for, and the fix, below the line the importer always gave.
  EXPECT_EQ(Row(18) + Row(19), "USERS.BBS: not found (looked for " +
                                   std::filesystem::current_path().string() +
                                   "/USERS.BBS); copy the BBS's USERS.BBS (from its user files' "
                                   "directory) here");
}

// One stored and two BBS users make three records, and the run gets one byte less than these need.
// The limit therefore counts both files together, before it is known whether any users are
// duplicates.
TEST_F(RunImporterTest, TooLittleMemoryWritesNothingAndSaysSo) {
  WriteDatabase({MakeStoredUser("Ann", 1000005)});
  WriteBbsUsers({MakeBbsUser("Bob"), MakeBbsUser("Cid")});

  EXPECT_EQ(Run(ImportMemoryNeeded(3) - 1), 1);

  EXPECT_TRUE(OutputExists());
  EXPECT_TRUE(ReadBytes("USERS.NEW").empty());
  EXPECT_EQ(Row(17), "Sorry, not enough memory memory");
  EXPECT_EQ(console->Attr(1, 17), 12);
  EXPECT_EQ(Row(18), "0 users were converted.");
}

// Here the two stored users alone exceed the memory, so the refusal has to come from the size of
// the file, before its first record is read.
TEST_F(RunImporterTest, DatabaseTooLargeForTheMemoryIsNotReadAtAll) {
  WriteDatabase({MakeStoredUser("Ann", 1000005), MakeStoredUser("Bob", 1000006)});
  WriteBbsUsers({MakeBbsUser("Cid")});

  EXPECT_EQ(Run(ImportMemoryNeeded(2) - 1), 1);

  EXPECT_TRUE(ReadBytes("USERS.NEW").empty());
  EXPECT_EQ(Row(17), "Sorry, not enough memory memory");
  EXPECT_EQ(Row(18), "0 users were converted.");
  // The reading bar stays empty: not one record of USERS.TDB was read.
  EXPECT_EQ(console->Row(11).substr(14, 50), std::string(50, '\xB0'));
}

// The other side of the limit: one byte less is refused, exactly this amount is accepted.
TEST_F(RunImporterTest, MemoryForExactlyBothFilesIsEnough) {
  WriteDatabase({MakeStoredUser("Ann", 1000005)});
  WriteBbsUsers({MakeBbsUser("Bob"), MakeBbsUser("Cid")});

  EXPECT_EQ(Run(ImportMemoryNeeded(3)), 0);

  EXPECT_EQ(OutputNames(), (std::vector<std::string>{"Ann", "Bob", "Cid"}));
  // Three users fill all the memory there was.
  EXPECT_EQ(console->Row(8).substr(14, 50), std::string(50, '\xDB'));
}

// With a single record the bars must go from empty to full in one step, so a bar drawn only at
// intervals, or before the record is counted, would stop short.
TEST_F(RunImporterTest, ScreenShowsTitleLabelsAndFullBarsForOneRecordFiles) {
  WriteDatabase({MakeStoredUser("Ann", 1000005)});
  WriteBbsUsers({MakeBbsUser("Bob")});

  // Two users and the files' buffers take no visible share of a gigabyte.
  ASSERT_EQ(Run(std::uint64_t(1) << 30), 0);

  EXPECT_NE(Row(2).find("RA2TAVO-Converts RA and PB users database into TAVO - "),
            std::string::npos);
  EXPECT_NE(Row(3).find("Last Compiled: "), std::string::npos);
  EXPECT_EQ(Row(7), std::string(14, ' ') + "Memory usage:");
  EXPECT_EQ(Row(10), std::string(14, ' ') + "Reading existing TAVO database:");
  EXPECT_EQ(Row(13), std::string(14, ' ') + "Convering BBS database:");
  EXPECT_EQ(Row(11), std::string(14, ' ') + std::string(50, '\xDB'));
  EXPECT_EQ(Row(14), std::string(14, ' ') + std::string(50, '\xDB'));
  // 0xB0 is the shaded cell of an empty bar and 0xDB the solid one of a filled bar. The bars are
  // 50 cells wide and start at index 14 of the row, which is column 15.
  EXPECT_EQ(Row(8), std::string(14, ' ') + std::string(50, '\xB0'));
  EXPECT_EQ(Row(16), "Processing...");
  EXPECT_EQ(console->CursorStart(), 8);
  EXPECT_EQ(console->CursorEnd(), 9);
}

// USERS.NEW holds every user's key: a new one is its owner's alone whatever
// the umask, and one given a mode of its own keeps it.
TEST_F(RunImporterTest, ANewOutputIsTheOwnersAloneUnderAnyUmask) {
  struct stat st {};
  WriteDatabase({MakeStoredUser("Ann", 1000005)});
  WriteBbsUsers({MakeBbsUser("Bob")});
  // The umask belongs to the whole process, so the old value is kept to be put back. Under 022 a
  // file created with the usual 0666 would come out as 0644; 0600 therefore shows that the
  // importer asks for the narrower mode itself.
  const mode_t before = ::umask(022);
  EXPECT_EQ(Run(), 0);
  ASSERT_EQ(::stat(kOutputName, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600U);
  // The second run finds a file that already has a mode, and must write new contents without going
  // back to 0600.
  ASSERT_EQ(::chmod(kOutputName, 0640), 0);
  EXPECT_EQ(Run(), 0);
  ::umask(before);
  ASSERT_EQ(::stat(kOutputName, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640U);
}

TEST_F(RunImporterTest, DamagedBbsFileIsReadAsFarAsItGoes) {
  formats::BbsUser wild = MakeBbsUser("Wild");
  wild.bytes[formats::BbsUser::kNameOffset] = 200;  // length byte beyond 35
  wild.bytes[formats::BbsUser::kSubDateOffset] = 8;
  // The byte at the offset itself is the text's length, so the eight characters start one further
  // on. They have a date's length and dashes but no usable digits, and must give date 0.
  std::copy_n("\x01\xFF-3x-\x7F\x80", 8, wild.bytes.begin() + formats::BbsUser::kSubDateOffset + 1);
  WriteBbsUsers({MakeBbsUser("Bob", "13-01-99"), MakeBbsUser(""), wild, MakeBbsUser("   "),
                 MakeBbsUser("Cid", "02-30-01")});
  std::vector<std::uint8_t> bytes = ReadBytes("USERS.BBS");
  // The helper writes whole records only, so the torn end is added to the raw bytes. The reader
  // must stop at the last whole record and report the 100 bytes left over.
  bytes.resize(bytes.size() + 100, 'x');
  WriteBytes("USERS.BBS", bytes);
  WriteDatabase({MakeStoredUser("Ann", 1000005)});
  bytes = ReadBytes("USERS.TDB");
  bytes.resize(bytes.size() + 10, 'y');
  WriteBytes("USERS.TDB", bytes);

  ASSERT_EQ(Run(), 0);

  const std::vector<UserRecord> out = ReadOutput();
  ASSERT_EQ(out.size(), 4u);
  for (const UserRecord& r : out) {
    // Digits of no calendar day keep what they pack into; stray bytes are no date.
    const kit::PackedDate expected = r.Name() == "Bob"   ? kit::TextToDate("13-01-1999")
                                     : r.Name() == "Cid" ? kit::TextToDate("02-30-2001")
                                                         : 0;
    // Ann comes from USERS.TDB and keeps whatever date she was stored with; the expected values
    // are those of converted users only.
    if (r.Name() != "Ann") {
      EXPECT_EQ(r.SubDate(), expected) << r.Name();
    }
  }
  const UserRecord* cut = Find(out, wild.Name().substr(0, 25));
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(cut->Name().size(), 25u);
  EXPECT_EQ(Row(18), "3 users were converted.");
  EXPECT_EQ(Row(19), "USERS.TDB ends in a partial record of 10 bytes, which was ignored.");
  EXPECT_EQ(Row(20), "USERS.BBS ends in a partial record of 100 bytes, which was ignored.");
  EXPECT_EQ(Row(21), "2 records of USERS.BBS without a name were left out.");
}

// A name the record holds only as NUL bytes, blanks or both (in the part
// that is taken over) is no name either.
TEST_F(RunImporterTest, NamesOfNulBytesAndBlanksAreLeftOut) {
  const std::string nul(1, '\0');
  // The last name is a NUL and 24 blanks, exactly 25 characters, before "Cut off". The visible
  // text lies behind the cut, so the part taken over is blank and the record counts as nameless.
  // With the three before it that makes four left out.
  WriteBbsUsers({MakeBbsUser(std::string(35, '\0')), MakeBbsUser(nul), MakeBbsUser("Bob"),
                 MakeBbsUser(" " + nul + " " + nul),
                 MakeBbsUser(nul + std::string(24, ' ') + "Cut off")});

  ASSERT_EQ(Run(), 0);

  EXPECT_EQ(OutputNames(), std::vector<std::string>{"Bob"});
  EXPECT_EQ(Row(18), "1 users were converted.");
  EXPECT_EQ(Row(19), "4 records of USERS.BBS without a name were left out.");
}

// What the administrator must know of the users taken over is said once,
// under the count, and only when it concerns any of them: names cut to 25
// characters (their BBS knows them by the whole name) and users without a
// subscription date (taken as expired by every converter). Users that an
// existing one of USERS.TDB keeps out are not counted.
struct ClosingCase {
  const char* name;
  std::vector<std::string> database;
  std::vector<std::pair<std::string, std::string>> bbs;  // name, SubDate
  // Expected rows from 19 downwards, in order; an empty list means that nothing may follow the
  // count.
  std::vector<std::string> notes;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ClosingCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ClosingCase& c, std::ostream* out) {
  *out << c.name;
}

class ClosingLinesTest : public RunImporterTest,
                         public ::testing::WithParamInterface<ClosingCase> {};

TEST_P(ClosingLinesTest, AreSaidOnceWithTheirCounts) {
  std::vector<UserRecord> database;
  kit::UserKey key = 1000001;
  for (const std::string& name : GetParam().database)
    database.push_back(MakeStoredUser(name, key++));
  WriteDatabase(database);
  std::vector<formats::BbsUser> bbs;
  for (const auto& [name, date] : GetParam().bbs) bbs.push_back(MakeBbsUser(name, date));
  WriteBbsUsers(bbs);

  ASSERT_EQ(Run(), 0);

  const std::vector<std::string>& notes = GetParam().notes;
  for (std::size_t i = 0; i < notes.size(); ++i) {
    EXPECT_EQ(Row(19 + int(i)), notes[i]);
    EXPECT_EQ(console->Attr(1, 19 + int(i)), 14);
  }
  // The row below the last expected line must be blank, which catches a note too many. For a case
  // without notes this is the only check, on row 19.
  EXPECT_EQ(Row(19 + int(notes.size())), "");
}

const std::string kLongName = "Bartholomew Fitzgerald Smyth Jr";  // 31 characters
// One sentence spread over two rows. The count of 2 is part of the text, so a case that uses it
// needs exactly two undated users who are taken over.
const std::string kUndated1 = "2 users have no subscription date: PBTAVO gives them basic security";
const std::string kUndated2 =
    "until given one in TAVOMGR (users list: F1 marks them, F2 sets the date).";

// The cases sit on the edges of the counts. A name of 25 characters is not cut, one of 26 is. Ann
// without a date, and the long name already in USERS.TDB, are kept out by stored users and so go
// uncounted. The name of 30 F's is both cut and undated and counts in both notes: 1 cut, and 2
// undated together with Gil. The name function supplies the test names, which must be unique and
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Counts, ClosingLinesTest,
    ::testing::Values(
        ClosingCase{"NothingToSay",
                    {"Ann"},
                    {{"Bob", "12-31-30"}, {std::string(25, 'C'), "01-01-99"}, {"Ann", ""}},
                    {}},
        ClosingCase{"CutNames",
                    {kLongName},
                    {{kLongName, "12-31-30"},
                     {"Maximilian Alexander Brown-Smith", "12-31-30"},
                     {std::string(26, 'D'), "12-31-30"},
                     {std::string(25, 'E'), "12-31-30"}},
                    {"2 names were cut to 25 characters; PBTAVO won't find them at their BBS."}},
        ClosingCase{"Undated",
                    {"Ann"},
                    {{"Ann", ""}, {"Bob", ""}, {"Cid", "00-00-00"}, {"Dan", "12-31-30"}},
                    {kUndated1, kUndated2}},
        ClosingCase{"CutAndUndated",
                    {},
                    {{std::string(30, 'F'), ""}, {"Gil", ""}, {"Hal", "12-31-30"}},
                    {"1 names were cut to 25 characters; PBTAVO won't find them at their BBS.",
                     kUndated1, kUndated2}}),
    [](const ::testing::TestParamInfo<ClosingCase>& test) { return std::string(test.param.name); });

TEST_F(RunImporterTest, UnopenableDatabaseIsRefusedBeforeAnythingIsWritten) {
  WriteBbsUsers({MakeBbsUser("Bob")});
  // A directory cannot be read as a database, and its lower-case name shows that USERS.TDB is
  // looked up without regard to case. Unlike a missing USERS.BBS, this failure must not leave even
  // an empty USERS.NEW.
  std::filesystem::create_directory("users.tdb");

  EXPECT_EQ(Run(), 1);

  EXPECT_FALSE(OutputExists());
  EXPECT_EQ(Row(17), "ERROR: Can not open the file USERS.TDB.");
  EXPECT_EQ(console->Attr(1, 17), 12);
  EXPECT_NE((Row(18) + Row(19))
                .find("USERS.TDB: " + std::filesystem::current_path().string() +
                      "/users.tdb is not a regular file; move it away"),
            std::string::npos)
      << Row(18) << Row(19);
}

// An administrator's manager holds the database exclusively for its whole
// run; a compile holds it shared, as the importer itself does.
TEST_F(RunImporterTest, WaitsOutOnlyAnAdministratorAndThenRefusesWithoutWriting) {
  WriteDatabase({MakeStoredUser("Ann", 1000005)});
  WriteBbsUsers({MakeBbsUser("Bob")});
  struct Case {
    platform::LockMode held;
    int exitCode;
    std::string row17;
  } cases[] = {
      {platform::LockMode::Exclusive, 1,
       "ERROR: USERS.TDB is in use by TAVOMGR; try again when it has ended."},
      {platform::LockMode::Shared, 0, "Done!"},
  };
  for (const Case& c : cases) {
    // Removes what an earlier pass wrote, so that the check for the output speaks of this pass
    // alone.
    std::filesystem::remove("USERS.NEW");
    // Declared inside the loop so that each pass has a lock of its own; the exclusive one must be
    // gone before the shared one is asked for.
    platform::FileNameLock manager;
    ASSERT_EQ(manager.Lock("USERS.TDB", c.held, 0), platform::LockResult::Locked);
    EXPECT_EQ(Run(), c.exitCode);
    EXPECT_EQ(Row(17), c.row17);
    EXPECT_EQ(OutputExists(), c.exitCode == 0);
  }
}

// Whatever file operation fails, USERS.NEW is either empty or complete.
TEST_F(RunImporterTest, AnInterruptedRunNeverLeavesAPartialOutput) {
  WriteDatabase({MakeStoredUser("Ann", 1000005), MakeStoredUser("Dan", 1000006)});
  WriteBbsUsers({MakeBbsUser("Bob"), MakeBbsUser("Cid")});
  ASSERT_EQ(Run(), 0);
  // An undisturbed run gives the full size to compare with: four users of 51 bytes each.
  const std::size_t complete = ReadBytes("USERS.NEW").size();
  ASSERT_EQ(complete, 4 * 51u);

  bool finished = false;
  // Each pass lets the failure strike one file operation later, until a run gets through without
  // meeting it. The bound of 200 only keeps the loop from running on for ever.
  for (long n = 1; n < 200 && !finished; ++n) {
    std::filesystem::remove("USERS.NEW");
    platform::FailFileOperationAfter(n, platform::kDiskWriteError);
    // A failed operation may end the run with a nonzero status or surface as an IoError; both are
    // accepted, as long as the error carries the injected code.
    try {
      finished = Run() == 0;
    } catch (const platform::IoError& e) {
      EXPECT_EQ(e.Code(), platform::kDiskWriteError);
    }
    // Switched off before the output is looked at, or the test's own reading could be hit by the
    // failure.
    platform::FailFileOperationAfter(0);
    if (OutputExists()) {
      const std::size_t size = ReadBytes("USERS.NEW").size();
      EXPECT_TRUE(size == 0 || size == complete) << "after operation " << n << ": " << size;
    }
  }
  // If the loop ended at its bound instead, the failures in the later operations would never have
  // been tried.
  EXPECT_TRUE(finished);
}

}  // namespace
}  // namespace importer::testing

namespace importer::testing {
namespace {

// The list as the DOS importer walked it: from its first node for every user.
struct ReferenceList {
  std::vector<std::string> names;  // in order
  // Steps over every name that is smaller in upper case, then either finds an equal one, and
  // returns false with the first spelling kept, or inserts at that place. Slow but simple enough
  // to judge the importer's own list by.
  bool InsertSorted(const std::string& name) {
    const std::string upper = kit::UpperText(name);
    auto it = names.begin();
    while (it != names.end() && kit::UpperText(*it) < upper) ++it;
    if (it != names.end() && kit::UpperText(*it) == upper) return false;
    names.insert(it, name);
    return true;
  }
};

TEST_F(RunImporterTest, ManyUsersGiveWhatTheWalkedListGives) {
  // The fixed seed and the plain remainders give the same names on every run and platform, which
  // the standard's distributions would not promise.
  std::mt19937 random(7);
  auto randomName = [&random] {
    // "[" lies between the upper-case and lower-case letters, so "[x]" sorts after all letters
    // only if names are compared in upper case. "\x8E" adds a byte above 127. The names stay well
    // under 25 characters, so the reference needs no cutting.
    static const char* const kParts[] = {"ann", "Bob", "CID", "dora", "Eve", "[x]", "\x8Eric"};
    std::string name = kParts[random() % 7];
    name += random() % 2 ? " " : "";
    name += kParts[random() % 7];
    name += std::to_string(random() % 40);
    return name;
  };
  ReferenceList reference;
  std::vector<UserRecord> database;
  for (int i = 0; i < 300; ++i) {
    const std::string name = randomName();
    database.push_back(MakeStoredUser(name, 1000000 + i));
    reference.InsertSorted(name);
  }
  std::vector<formats::BbsUser> bbs;
  int converted = 0;
  for (int i = 0; i < 400; ++i) {
    const std::string name = randomName();
    bbs.push_back(MakeBbsUser(name));
    // Adds 1 for a new name and 0 for one already present. The stored names went into the same
    // reference first, so they win here as they do in the importer.
    converted += reference.InsertSorted(name);
  }
  WriteDatabase(database);
  WriteBbsUsers(bbs);

  ASSERT_EQ(Run(), 0);

  EXPECT_EQ(OutputNames(), reference.names);
  EXPECT_EQ(Row(18), std::to_string(converted) + " users were converted.");
}

// A sequence of its own, the same on every run; the clock's seeds are ignored.
class ReplayedRandom : public platform::RandomSource {
 public:
  // Ignoring the seed is what makes a second instance repeat the first: both start from the same
  // state.
  void Seed(std::uint64_t /*seed*/) override {}
  std::uint32_t Below(std::uint32_t bound) override {
    ++draws;
    // A linear congruential step that wraps at 64 bits. The low bits of such a generator repeat
    // after short cycles, so the result is taken from the upper 31. The state moves on in the same
    // way whatever the bound is; the bound must not be 0.
    state_ = state_ * 6364136223846793005u + 1442695040888963407u;
    return static_cast<std::uint32_t>(state_ >> 33) % bound;
  }
  int draws = 0;

 private:
  std::uint64_t state_ = 1;
};

// Large enough that a second thread reads half of USERS.BBS and another
// writes USERS.NEW: the file is the one a single thread makes, to the key
// each user drew in the order of USERS.BBS.
TEST_F(RunImporterTest, ALargeRunOnSeveralThreadsWritesWhatOneThreadWould) {
  constexpr int kBbsUsers = 40000;
  std::vector<UserRecord> database;
  database.reserve(200);
  for (int i = 0; i < 200; ++i) {
    database.push_back(MakeStoredUser("User " + std::to_string(i * 97), 1000000 + i));
  }
  // Numeric order is not name order: "User 194" is made after "User 97" but sorts before it.
  std::sort(database.begin(), database.end(), [](const UserRecord& a, const UserRecord& b) {
    return formats::NameSortsBefore(a.Name(), b.Name());
  });
  std::vector<formats::BbsUser> bbs;
  bbs.reserve(kBbsUsers);
  for (int i = 0; i < kBbsUsers; ++i) {
    // Stored users in other case, users twice, nameless records, some at
    // the end of each half.
    const int n = i % 11 == 10 ? i - 1 : i;
    // Every seventh record can meet a stored user in other case: record 679 becomes "USER 679",
    // and 7 * 97 gave "User 679". Record 10 takes the number 9 and so repeats "Bbs 9" of the
    // record before it.
    std::string name =
        i % 7 == 0 ? "USER " + std::to_string(n % 20000) : "Bbs " + std::to_string(n);
    if (i % 501 == 0) name = "";
    bbs.push_back(MakeBbsUser(name, i % 3 == 0 ? "" : "05-17-59", static_cast<std::uint16_t>(i)));
  }
  WriteDatabase(database);
  WriteBbsUsers(bbs);

  ReplayedRandom random;
  platform::SetRandomSource(&random);
  const int code = Run(1u << 30);
  // The source is only borrowed, so it is taken out before the assertion below can leave the
  // function and destroy it.
  platform::SetRandomSource(nullptr);
  ASSERT_EQ(code, 0);

  // Six digits a key, for every record; what the run drew before them, the
  // replay draws too.
  ReplayedRandom replay;
  // Whatever exceeds 240000 draws, six for each of the 40000 records, was drawn before the keys.
  // The replay skips as many to begin at the first key; the bound passed here does not matter,
  // since it leaves the state alone.
  for (int skip = random.draws - 6 * kBbsUsers; skip > 0; --skip) replay.Below(10);
  platform::SetRandomSource(&replay);
  ImportList list;
  // Stored users go in first and by their whole names, so that they win over BBS users, which are
  // inserted by their cut names.
  for (const UserRecord& record : database) list.InsertSorted(EntryFromStored(record.bytes()));
  const kit::PackedDate today = kit::Today();
  int converted = 0;
  for (const formats::BbsUser& user : bbs) {
    // Makes the entry, and with it draws the key, even for a nameless record that the next line
    // drops. Skipping such records earlier would shift the key of every user after them.
    const ImportEntry entry = EntryFromBbsUser(user.bytes, today);
    if (entry.nameLength > 0) converted += list.InsertSortedCut(entry) ? 1 : 0;
  }
  platform::SetRandomSource(nullptr);
  std::vector<std::uint8_t> expected;
  list.ForEachEntryInOrder([&](const ImportEntry& entry) {
    // Cleared anew for each entry, so that bytes PutRecord does not set are zero and nothing of
    // the previous record shows through.
    std::array<std::uint8_t, formats::kUserRecordSize> record{};
    PutRecord(entry, record);
    expected.insert(expected.end(), record.begin(), record.end());
  });
  const std::vector<std::uint8_t> got = ReadBytes("USERS.NEW");
  // The loop below indexes both vectors by the length of one, so the sizes must agree before it
  // starts.
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t at = 0; at < got.size(); ++at) {
    // Stops at the first difference and names its place: with 51-byte records, offset 120 is byte
    // 18 of record 2, both counted from 0.
    ASSERT_EQ(got[at], expected[at]) << "byte " << at % formats::kUserRecordSize << " of record "
                                     << at / formats::kUserRecordSize;
  }
  EXPECT_EQ(Row(18), std::to_string(converted) + " users were converted.");
}

}  // namespace
}  // namespace importer::testing
