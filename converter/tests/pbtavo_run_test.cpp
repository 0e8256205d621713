// The built pbtavo run as a site runs it: headless, through PB, with its
// settings and site key beside the program and USERS.TVO and the log in the
// current directory.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <tuple>

#include "converter/converter_run.h"
#include "converter/run_memory.h"
#include "formats/user_record.h"
#include "kit/keys.h"
#include "kit/scrambler.h"
#include "site_fixture.h"
#include "test-support/unusual_files.h"

namespace converter::testing {

using formats::BbsCrc;
using formats::BbsUser;
using formats::kBbsIndexEntrySize;
using formats::kBbsLastReadSize;
using formats::kBbsUserSize;
using formats::kBbsUserXiSize;
using formats::kPbUserSize;
using formats::PbUser;

namespace {

constexpr std::int32_t kSiteKey = 55501234;

struct RunResult {
  int code = -1;
  std::string out, err;
};

std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// A site in a temporary directory: prog/ (pbtavo, PBTAVO.CFG, SITEKEYS.CFG),
// pb/ (CONFIG.PRO), pb/users/ (the five files) and work/ (the current
// directory, with USERS.TVO and PBTAVO.LOG).
class PbtavoRun : public ::testing::Test {
 public:
  void SetUp() override {
    StartKit();
    for (const char* d : {"prog", "pb", "pb/users", "work"})
      fs::create_directories(dir_.path() / d);
    fs::create_symlink(fs::path(TAVO_BIN_DIR) / "pbtavo", Prog() / "pbtavo");
    settings_ = TestSettings(12);
    WriteSettings();
    WriteSiteKeys(Prog() / "SITEKEYS.CFG",
                  "; site 12 only\nSITE12=" + std::to_string(kSiteKey) + "\n");
    WriteBytes(Pb() / "CONFIG.PRO", ConfigPro(Users().string()));
    WriteProBoardFiles(Users(), {MakeSiteUser("Known User", 50), MakeSiteUser("Expired User", 50),
                                 MakeSiteUser("Leaving User", 50)});
    users_ = {{"Known User", 1234567, 30, DaysFromToday(100), 1},
              {"Expired User", 1234568, 30, DaysFromToday(-1), 1},
              {"Leaving User", 1234569, 30, DaysFromToday(100), 5},
              {"New User", 1234570, 40, DaysFromToday(0), 3}};
    WriteCompiledDatabase(Work() / "USERS.TVO", users_);
    env_ = "PB=" + Quoted(Pb().string());
  }

  fs::path Prog() const { return dir_.path() / "prog"; }
  fs::path Pb() const { return dir_.path() / "pb"; }
  fs::path Users() const { return dir_.path() / "pb/users"; }
  fs::path Work() const { return dir_.path() / "work"; }
  void WriteSettings() {
    WriteBytes(Prog() / "PBTAVO.CFG", {settings_.bytes.begin(), settings_.bytes.end()});
  }

  // A run that hangs is killed after a minute, and fails the test.
  RunResult Run(const std::string& program = "", const std::string& arguments = "") {
    fs::path out = dir_.path() / "stdout", err = dir_.path() / "stderr";
    std::string command = "cd " + Quoted(Work().string()) + " && " + shell_ +
                          "env -u TAVO_SITEKEYS -u PB " + env_ + " timeout -s KILL 60 " +
                          Quoted(program.empty() ? (Prog() / "pbtavo").string() : program) + " " +
                          arguments;
    if (!readOnly_.empty()) command = testsupport::WithReadOnlyFiles(readOnly_, command);
    command += " > " + Quoted(out.string()) + " 2> " + Quoted(err.string()) + " < /dev/null";
    int status = std::system(command.c_str());
    RunResult r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadText(out);
    r.err = ReadText(err);
    return r;
  }

  TempDir dir_;
  formats::ConverterSettings settings_;
  std::vector<TvoUser> users_;
  std::string env_;
  // Files and directories the run finds on a read-only mount.
  std::vector<std::string> readOnly_;
  std::string shell_;  // commands of the shell before the run ("ulimit ...; ")
};

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Text without blanks and line ends, for messages that name long paths and
// so wrap at the screen's 80 columns wherever the path's length puts them.
std::string WithoutBlanks(std::string text) {
  std::erase_if(text, [](char c) { return c == ' ' || c == '\n'; });
  return text;
}

TEST_F(PbtavoRun, ConvertsShowsTheCountsAndLogsThem) {
  RunResult r = Run();
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_TRUE(Contains(r.out, "\n1 New users were added to database.\n")) << r.out;
  EXPECT_TRUE(Contains(r.out, "\n1 Users were updated.\n"));
  EXPECT_TRUE(Contains(r.out, "\n1 Users were moved to Basic Security.\n"));
  EXPECT_TRUE(Contains(r.out, "\n1 Users were deleted.\n"));
  EXPECT_TRUE(Contains(
      r.out, "Memory space required: " +
                 std::to_string(RunMemoryRequired(3, fs::file_size(Work() / "USERS.TVO"))) +
                 " Bytes"));
  EXPECT_TRUE(Contains(r.out, "\n" + std::string(36, ' ') + "Site #12")) << r.out;
  EXPECT_TRUE(Contains(r.out, "PBTAVO - Converts TAVO's users to ProBoard - "));
  EXPECT_TRUE(Contains(r.out, "Convering TAVO into BBS users database:"));
  EXPECT_TRUE(r.err.empty()) << r.err;

  std::vector<BbsUser> bbs = ReadBbsUsers(Users());
  std::vector<PbUser> pb = ReadPbUsers(Users());
  ASSERT_EQ(bbs.size(), 4u);
  ASSERT_EQ(pb.size(), 4u);
  EXPECT_EQ(bbs[0].Security(), 30);
  EXPECT_EQ(bbs[1].Security(), 5);
  EXPECT_TRUE(bbs[2].Deleted());
  EXPECT_EQ(bbs[3].Name(), "New User");
  std::string password = kit::DerivePassword(1234570u + std::uint32_t(kSiteKey));
  EXPECT_EQ(pb[3].Password(), password);
  EXPECT_EQ(bbs[3].PasswordCrc(), BbsCrc(password));
  EXPECT_EQ(ReadIndex(Users()).size(), 4u);

  std::string log = ReadText(Work() / "PBTAVO.LOG");
  EXPECT_TRUE(Contains(log, "PBTAVO started at ")) << log;
  EXPECT_TRUE(Contains(log, "      \xC3\xC4\xC4> 1 New users were added to database.\r\n"));
  EXPECT_TRUE(Contains(log, "      \xC0\xC4\xC4> 1 Users were deleted.\r\n\r\n"));
  EXPECT_FALSE(fs::exists(Prog() / "PBTAVO.LOG"));
}

// The log read back for people: the last entries, in UTF-8 with LF, from the
// log path of PBTAVO.CFG, whatever the current directory; nothing written.
TEST_F(PbtavoRun, ShowLogPrintsTheLastEntriesAsUtf8) {
  ASSERT_EQ(Run().code, 0);
  std::string log = ReadText(Work() / "PBTAVO.LOG");
  // Two more entries of the log's own form, the last one an undo's.
  log +=
      "\xDA\xC4> PBTAVO started at Sat 02-01-2027 03:30\r\n      \xC0\xC4\xC4> 2 Users were "
      "deleted.\r\n\r\n\xDA\xC4> PBTAVO --undo at Sat 02-01-2027 04:00: undone\r\n\r\n";
  WriteText(Work() / "PBTAVO.LOG", log);
  const std::string before = testsupport::DirectoryContents(Work().string());
  struct Case {
    std::string arguments;
    int code;
    std::vector<std::string> says;  // in this order
    std::vector<std::string> not_;
  };
  const Case cases[] = {
      {"--show-log",
       0,
       {"PBTAVO started at ", "\xE2\x94\x94\xE2\x94\x80\xE2\x94\x80> 1 Users were deleted.\n\n",
        "04:00: undone\n\n"},
       {"\r"}},
      {"--show-log 2",
       0,
       {"03:30\n", "2 Users were deleted.\n\n", "04:00: undone\n\n"},
       {"1 Users were deleted"}},
      {"--show-log 1",
       0,
       {"\xE2\x94\x8C\xE2\x94\x80> PBTAVO --undo at Sat 02-01-2027 04:00: undone\n\n"},
       {"03:30"}},
      {"--show-log 0", 2, {}, {}},
      {"--show-log x", 2, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const RunResult r = Run("", c.arguments);
    EXPECT_EQ(r.code, c.code) << r.out << r.err;
    std::size_t at = 0;
    for (const std::string& text : c.says) {
      const std::size_t found = r.out.find(text, at);
      EXPECT_NE(found, std::string::npos) << text << "\n" << r.out;
      if (found != std::string::npos) at = found + text.size();
    }
    for (const std::string& text : c.not_) {
      EXPECT_FALSE(Contains(r.out, text)) << r.out;
    }
    if (c.code == 2) {
      EXPECT_TRUE(Contains(r.err, "--show-log takes one count")) << r.err;
    }
  }
  EXPECT_EQ(testsupport::DirectoryContents(Work().string()), before);
  fs::remove(Work() / "PBTAVO.LOG");
  const RunResult none = Run("", "--show-log");
  EXPECT_EQ(none.code, 1);
  EXPECT_TRUE(Contains(none.err, "pbtavo: no log to show: ")) << none.err;
}

// Users without a name are told apart from the four counts, under them, and
// only when there are any; the log keeps its four counts.
TEST_F(PbtavoRun, UsersWithoutANameAreLeftOutInOneLine) {
  RunResult r = Run();
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_FALSE(Contains(r.out, "without a name")) << r.out;
  std::string log = ReadText(Work() / "PBTAVO.LOG");

  WriteProBoardFiles(Users(), {MakeSiteUser("Known User", 50), MakeSiteUser("Expired User", 50),
                               MakeSiteUser("Leaving User", 50)});
  fs::remove(Work() / "PBTAVO.LOG");
  users_.insert(users_.begin() + 1, {"", 1234571, 30, DaysFromToday(100), 1});
  users_.push_back({"  ", 1234572, 30, DaysFromToday(100), 3});
  users_.push_back({"", 1234573, 30, DaysFromToday(100), 0});  // converts nothing anyway
  WriteCompiledDatabase(Work() / "USERS.TVO", users_);
  r = Run();
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_TRUE(Contains(r.out,
                       "\n1 New users were added to database.\n1 Users were updated.\n"
                       "1 Users were moved to Basic Security.\n1 Users were deleted.\n"
                       "2 Users without a name were left out.\n"))
      << r.out;
  EXPECT_EQ(ReadBbsUsers(Users()).size(), 4u);
  EXPECT_EQ(ReadText(Work() / "PBTAVO.LOG").size(), log.size());
}

// More newcomers than one batch takes (a batch is sized by the site's
// index): every record appended, in the first batch and in the next, points
// at its own extension record; the known users' records, refreshed, demoted
// and deleted, keep theirs byte for byte.
TEST_F(PbtavoRun, AppendedUsersPointAtTheirOwnExtensionRecordsAcrossBatches) {
  const std::vector<SiteUser> base =
      WithOwnXIrecords({MakeSiteUser("Known User", 50), MakeSiteUser("Expired User", 50),
                        MakeSiteUser("Leaving User", 50)});
  WriteProBoardFiles(Users(), base);
  const std::size_t newcomers = BatchUsers(std::int64_t(base.size())) + 2;
  for (std::size_t i = 0; i < newcomers; ++i) {
    users_.push_back(
        {"Newcomer " + std::to_string(i), std::int32_t(1100000 + i), 30, DaysFromToday(100), 1});
  }
  WriteCompiledDatabase(Work() / "USERS.TVO", users_);
  RunResult r = Run();
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_TRUE(Contains(
      r.out, "\n" + std::to_string(newcomers + 1) + " New users were added to database.\n"))
      << r.out;

  // Record by record: the file is some tens of MiB.
  std::ifstream in(Users() / "USERS.BBS", std::ios::binary);
  BbsUser record;
  std::uint32_t k = 0, wrong = 0;
  while (in.read(reinterpret_cast<char*>(record.bytes.data()), std::streamsize(kBbsUserSize))) {
    if (k < base.size()) {
      EXPECT_TRUE(std::equal(record.bytes.begin() + 962, record.bytes.begin() + 966,
                             base[k].bbs.bytes.begin() + 962))
          << record.Name();
    } else if (record.XIrecord() != k && ++wrong <= 5) {
      ADD_FAILURE() << "record " << k << " (" << record.Name() << ") has XIrecord "
                    << record.XIrecord();
    }
    ++k;
  }
  EXPECT_EQ(k, base.size() + newcomers + 1);
  EXPECT_EQ(wrong, 0u);
}

TEST_F(PbtavoRun, DosPathsDrivesTrailingBackslashesAndLowerCaseNames) {
  fs::create_directories(dir_.path() / "net");
  fs::create_directories(dir_.path() / "logs");
  fs::rename(Work() / "USERS.TVO", dir_.path() / "net/users.tvo");
  for (const char* name :
       {"USERS.BBS", "USERSPB.BBS", "USERSIDX.BBS", "USERSXI.BBS", "LASTREAD.BBS"}) {
    std::string lower = name;
    for (char& c : lower) c = char(std::tolower(c));
    fs::rename(Users() / name, Users() / lower);
  }
  fs::rename(Pb() / "CONFIG.PRO", Pb() / "config.pro");
  WriteBytes(Pb() / "config.pro", ConfigPro("D:\\PB\\USERS\\"));
  settings_.SetDatabasePath("D:\\NET");
  settings_.SetLogPath("d:\\LOGS\\");
  WriteSettings();
  env_ = "PB='D:\\PB\\' TAVO_DRIVE_D=" + Quoted(dir_.path().string());
  RunResult r = Run();
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_TRUE(Contains(r.out, "\n1 New users were added to database.\n")) << r.out;
  EXPECT_EQ(ReadBbsUsers(Users()).size(), 0u);  // the upper-case names are gone
  EXPECT_EQ(ReadBytes(Users() / "users.bbs").size(), 4 * kBbsUserSize);
  EXPECT_TRUE(fs::exists(dir_.path() / "logs/PBTAVO.LOG"));
}

TEST_F(PbtavoRun, HeaderOnlyDatabaseConvertsNothingAndLogsZeros) {
  WriteCompiledDatabase(Work() / "USERS.TVO", {});
  std::vector<std::vector<std::uint8_t>> before = ProBoardFileBytes(Users());
  RunResult r = Run();
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_TRUE(Contains(r.out, "\n0 New users were added to database.\n")) << r.out;
  EXPECT_EQ(ProBoardFileBytes(Users()), before);
  EXPECT_TRUE(Contains(ReadText(Work() / "PBTAVO.LOG"), "> 0 Users were deleted.\r\n"));
}

TEST_F(PbtavoRun, CountThatIsNotANumberStillConvertsEveryUser) {
  WriteCompiledDatabase(Work() / "USERS.TVO", users_, {.count = "many"});
  RunResult r = Run();
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_TRUE(Contains(r.out, "\n1 New users were added to database.\n")) << r.out;
}

// The conversion is committed by then: the run says it and ends well, and
// its undo record stays.
TEST_F(PbtavoRun, MissingLogPathIsReportedAfterACompleteConversion) {
  settings_.SetLogPath((dir_.path() / "nowhere").string());
  WriteSettings();
  RunResult r = Run();
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(fs::exists(Prog() / "PBTAVO.UND"));
  EXPECT_TRUE(Contains(r.out, std::string(kNoLogPath) + ": " + (dir_.path() / "nowhere").string() +
                                  "\nThe conversion is complete; only its entry in PBTAVO.LOG "
                                  "is missing.\n"))
      << r.out;
  EXPECT_TRUE(Contains(r.out, "\n1 New users were added to database.\n"));
  EXPECT_EQ(ReadBbsUsers(Users()).size(), 4u);
}

// A log that is there but cannot be written (a full disk, here a read-only
// mount): the conversion is committed, so the run warns in one line, ends
// well and can be undone.
TEST_F(PbtavoRun, LogThatCannotBeWrittenWarnsAndTheRunStaysUndoable) {
  if (!testsupport::ReadOnlyMountsAvailable()) GTEST_SKIP() << "no read-only bind mounts here";
  WriteText(Work() / "PBTAVO.LOG", "older entries\r\n");
  const std::vector<std::vector<std::uint8_t>> before = ProBoardFileBytes(Users());
  readOnly_ = {(Work() / "PBTAVO.LOG").string()};
  RunResult r = Run();
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_TRUE(Contains(r.out, "WARNING: PBTAVO.LOG not written (")) << r.out;
  EXPECT_TRUE(Contains(r.out, "); the conversion is complete and kept")) << r.out;
  EXPECT_TRUE(r.err.empty()) << r.err;
  EXPECT_EQ(ReadBbsUsers(Users()).size(), 4u);
  RunResult undo = Run("", "--undo");
  EXPECT_EQ(undo.code, 0) << undo.out << undo.err;
  EXPECT_TRUE(Contains(undo.out, "WARNING: PBTAVO.LOG not written (")) << undo.out;
  EXPECT_EQ(ProBoardFileBytes(Users()), before);
  EXPECT_EQ(ReadText(Work() / "PBTAVO.LOG"), "older entries\r\n");
}

// A site may keep its settings, ProBoard's configuration and the database it
// receives where the converter cannot write: it only reads them. On a
// read-only mount any opening for writing fails, even for root. (The
// program directory itself stays writable: the batch journal and the undo
// file live there.)
TEST_F(PbtavoRun, ConvertsWithSettingsConfigAndDatabaseThatCannotBeWritten) {
  if (!testsupport::ReadOnlyMountsAvailable()) GTEST_SKIP() << "no read-only bind mounts here";
  readOnly_ = {(Prog() / "PBTAVO.CFG").string(), (Prog() / "SITEKEYS.CFG").string(),
               (Pb() / "CONFIG.PRO").string(), (Work() / "USERS.TVO").string()};
  const std::string before = testsupport::DirectoryContents(Prog().string());
  RunResult r = Run();
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_TRUE(Contains(r.out, "\n1 New users were added to database.\n")) << r.out;
  EXPECT_EQ(ReadBbsUsers(Users()).size(), 4u);
  // Beside what was there, only the run's undo file, for its owner alone.
  ASSERT_TRUE(fs::exists(Prog() / "PBTAVO.UND"));
  EXPECT_EQ(fs::status(Prog() / "PBTAVO.UND").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  fs::remove(Prog() / "PBTAVO.UND");
  EXPECT_EQ(testsupport::DirectoryContents(Prog().string()), before);
}

// The log grows only as a file of its own: a link of its name is left as it
// is, and so is its target (a dangling one's never comes into being). The
// conversion is done by then; the run says that it could not log it.
class PbtavoLinkAtTheLog : public PbtavoRun, public ::testing::WithParamInterface<bool> {};

TEST_P(PbtavoLinkAtTheLog, IsNeverAppendedThrough) {
  const bool dangling = GetParam();
  const fs::path victim = dir_.path() / "victim";
  if (!dangling) WriteText(victim, "someone else's");
  fs::create_symlink(victim, Work() / "PBTAVO.LOG");
  RunResult r = Run();
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_TRUE(Contains(r.out, kNoLogPath)) << r.out;
  EXPECT_TRUE(Contains(r.out, "\n1 New users were added to database.\n")) << r.out;
  if (dangling) {
    EXPECT_FALSE(fs::exists(fs::symlink_status(victim)));
  } else {
    EXPECT_EQ(ReadText(victim), "someone else's");
  }
  EXPECT_TRUE(fs::is_symlink(Work() / "PBTAVO.LOG"));
}

INSTANTIATE_TEST_SUITE_P(Links, PbtavoLinkAtTheLog, ::testing::Values(false, true),
                         [](const auto& testInfo) {
                           return testInfo.param ? "Dangling" : "ToAFile";
                         });

// A name the converter reads, where a FIFO, a directory or a device may
// stand instead of the file.
struct ReadName {
  const char* name;
  fs::path (PbtavoRun::*directory)() const;
  std::string message;
  bool afterConversion;  // the log, which is opened once the users are in
};

void PrintTo(const ReadName& name, std::ostream* out) {
  *out << name.name;
}

class PbtavoSpecialFiles
    : public PbtavoRun,
      public ::testing::WithParamInterface<std::tuple<ReadName, testsupport::SpecialFile>> {};

TEST_P(PbtavoSpecialFiles, EndAtOnceWithTheConvertersLineForTheFile) {
  const auto& [file, kind] = GetParam();
  const fs::path path = (this->*file.directory)() / file.name;
  fs::remove(path);
  if (!testsupport::MakeSpecialFile(path.string(), kind)) {
    GTEST_SKIP() << "no " << testsupport::SpecialFileName(kind) << " can be made here";
  }
  const std::string entry = testsupport::EntryDescription(path.string());
  // The site's files, read without opening what is not a file.
  const auto site = [this] {
    return testsupport::DirectoryContents(Prog().string()) +
           testsupport::DirectoryContents(Pb().string()) +
           testsupport::DirectoryContents(Work().string());
  };
  const std::string before = site();
  RunResult r = Run();
  // Only the log is read after the conversion, which is done by then.
  EXPECT_EQ(r.code, file.afterConversion ? 0 : 1) << r.out << r.err;
  const std::string all = r.out + r.err;
  const std::size_t first = all.find(file.message);
  EXPECT_NE(first, std::string::npos) << all;
  EXPECT_EQ(all.find(file.message, first + 1), std::string::npos) << all;
  EXPECT_TRUE(r.err.empty()) << r.err;
  EXPECT_EQ(testsupport::EntryDescription(path.string()), entry);
  if (file.afterConversion) {
    EXPECT_EQ(ReadBbsUsers(Users()).size(), 4u);
  } else {
    EXPECT_EQ(site(), before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    ReadNames, PbtavoSpecialFiles,
    ::testing::Combine(
        ::testing::Values(ReadName{"PBTAVO.CFG", &PbtavoRun::Prog, kNoSettings, false},
                          ReadName{"SITEKEYS.CFG", &PbtavoRun::Prog, "SITEKEYS.CFG", false},
                          ReadName{"CONFIG.PRO", &PbtavoRun::Pb, kNoProBoard, false},
                          ReadName{"USERS.TVO", &PbtavoRun::Work, kCannotOpen, false},
                          ReadName{"USERS.BBS", &PbtavoRun::Users, kCannotOpen, false},
                          ReadName{"USERSPB.BBS", &PbtavoRun::Users, kCannotOpen, false},
                          ReadName{"USERSIDX.BBS", &PbtavoRun::Users, kCannotOpen, false},
                          ReadName{"USERSXI.BBS", &PbtavoRun::Users, kCannotOpen, false},
                          ReadName{"LASTREAD.BBS", &PbtavoRun::Users, kCannotOpen, false},
                          ReadName{"PBTAVO.LOG", &PbtavoRun::Work, kNoLogPath, true}),
        ::testing::Values(testsupport::SpecialFile::kFifo, testsupport::SpecialFile::kDirectory,
                          testsupport::SpecialFile::kDevice)),
    [](const auto& testInfo) {
      std::string name = std::get<0>(testInfo.param).name;
      std::erase(name, '.');
      return name + "_" + testsupport::SpecialFileName(std::get<1>(testInfo.param));
    });

// Each refusal: its one line, its exit code, and not one byte of the
// ProBoard files changed, no log.
struct Refusal {
  const char* name;
  std::function<void(PbtavoRun&)> spoil;
  std::string message;
  int code;
};

void PrintTo(const Refusal& refusal, std::ostream* out) {
  *out << refusal.name;
}

class PbtavoRefusals : public PbtavoRun, public ::testing::WithParamInterface<Refusal> {
 public:
  void Spoil() { GetParam().spoil(*this); }
};

TEST_P(PbtavoRefusals, StopWithoutTouchingTheSite) {
  Spoil();
  std::vector<std::vector<std::uint8_t>> before = ProBoardFileBytes(Users());
  RunResult r = Run();
  EXPECT_EQ(r.code, GetParam().code) << r.out << r.err;
  EXPECT_TRUE(Contains(WithoutBlanks(r.out + r.err), WithoutBlanks(GetParam().message)))
      << r.out << r.err;
  EXPECT_EQ(ProBoardFileBytes(Users()), before);
  EXPECT_FALSE(fs::exists(Work() / "PBTAVO.LOG"));
  EXPECT_FALSE(Contains(r.out + r.err, std::to_string(kSiteKey)));
}

void Truncate(const fs::path& file, std::size_t size) {
  fs::resize_file(file, size);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, PbtavoRefusals,
    ::testing::Values(
        Refusal{"NoSettings", [](PbtavoRun& run) { fs::remove(run.Prog() / "PBTAVO.CFG"); },
                kNoSettings, 1},
        Refusal{"SiteNumberZero",
                [](PbtavoRun& run) {
                  run.settings_.SetSiteNumber(0);
                  run.WriteSettings();
                },
                "not between 1 and 80", 1},
        Refusal{"SiteNumber81",
                [](PbtavoRun& run) {
                  run.settings_.SetSiteNumber(81);
                  run.WriteSettings();
                },
                "not between 1 and 80", 1},
        // A site's fix is its line from the administrator: a table of its own
        // would give passwords no letter shows.
        Refusal{"NoSiteKeys", [](PbtavoRun& run) { fs::remove(run.Prog() / "SITEKEYS.CFG"); },
                "SITEKEYS.CFG: site key table not found; ask the network's administrator for "
                "site 12's line (tavokeys extract 12 SITEKEYS.CFG -o SITE12.CFG), save it here "
                "with chmod 600, or set TAVO_SITEKEYS to its path",
                1},
        Refusal{"SiteKeysReadableByOthers",
                [](PbtavoRun& run) {
                  fs::permissions(run.Prog() / "SITEKEYS.CFG", fs::perms::others_read,
                                  fs::perm_options::add);
                },
                "chmod 600", 1},
        Refusal{"NoKeyForThisSite",
                [](PbtavoRun& run) { WriteSiteKeys(run.Prog() / "SITEKEYS.CFG", "SITE13=99\n"); },
                "no key for site 12", 1},
        Refusal{"PbUnset", [](PbtavoRun& run) { run.env_ = ""; }, kNoProBoard, 1},
        Refusal{"NoConfigPro", [](PbtavoRun& run) { fs::remove(run.Pb() / "CONFIG.PRO"); },
                kNoProBoard, 1},
        Refusal{"MissingUserFile", [](PbtavoRun& run) { fs::remove(run.Users() / "USERSXI.BBS"); },
                kCannotOpen, 1},
        Refusal{"MissingDatabase", [](PbtavoRun& run) { fs::remove(run.Work() / "USERS.TVO"); },
                kCannotOpen, 1},
        Refusal{"OtherNetwork",
                [](PbtavoRun& run) {
                  WriteCompiledDatabase(run.Work() / "USERS.TVO", run.users_, {.plainTag = "XYZ"});
                },
                kIncorrectDatabase, 1},
        Refusal{"OtherRelease",
                [](PbtavoRun& run) {
                  WriteCompiledDatabase(run.Work() / "USERS.TVO", run.users_,
                                        {.buildDate = "01-02-1999"});
                },
                kIncorrectDatabase, 1},
        Refusal{"ShortSettings", [](PbtavoRun& run) { Truncate(run.Prog() / "PBTAVO.CFG", 100); },
                "Runtime error 100", 100},
        Refusal{"ShortConfigPro", [](PbtavoRun& run) { Truncate(run.Pb() / "CONFIG.PRO", 299); },
                "Runtime error 100", 100},
        Refusal{"DatabaseCutInItsHeader",
                [](PbtavoRun& run) { Truncate(run.Work() / "USERS.TVO", 5); }, "Runtime error 100",
                100}),
    [](const ::testing::TestParamInfo<Refusal>& test) { return std::string(test.param.name); });

// USERS.TVO is read whole and its whole structure checked before anything
// is written: a file cut anywhere, or holding more users than it counts,
// leaves the five files as they were, no log, no undo record, with one line
// and the exit code of a read error.
TEST_F(PbtavoRun, CutOrDamagedDatabaseIsRefusedBeforeAnyWrite) {
  users_.push_back({"Last User", 1234571, 40, DaysFromToday(0), 3});
  WriteCompiledDatabase(Work() / "USERS.TVO", users_);
  const std::vector<std::uint8_t> whole = ReadBytes(Work() / "USERS.TVO");
  const std::size_t lastPacket = 2 + kit::ScrambleText("Last User").size() + 11;
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::string says;
    int code;
  };
  std::vector<std::uint8_t> longer = whole;
  {
    const std::vector<std::uint8_t> extra(whole.end() - std::ptrdiff_t(lastPacket), whole.end());
    longer.insert(longer.end(), extra.begin(), extra.end());
  }
  const std::vector<Case> cases = {
      {"at the header", {whole.begin(), whole.begin() + 5}, "Runtime error 100", 100},
      {"in a packet",
       {whole.begin(), whole.end() - std::ptrdiff_t(lastPacket) + 4},
       "USERS.TVO ends after 4 of 5 users: cut short in transit? Nothing was changed",
       100},
      {"between packets",
       {whole.begin(), whole.end() - std::ptrdiff_t(lastPacket)},
       "USERS.TVO ends after 4 of 5 users: cut short in transit? Nothing was changed",
       100},
      {"one byte short",
       {whole.begin(), whole.end() - 1},
       "USERS.TVO ends after 4 of 5 users: cut short in transit? Nothing was changed",
       100},
      {"a user more than it counts", longer,
       "USERS.TVO holds 6 users where it counts 5: damaged? Nothing was changed", 100},
  };
  const std::vector<std::vector<std::uint8_t>> before = ProBoardFileBytes(Users());
  for (const Case& c : cases) {
    WriteBytes(Work() / "USERS.TVO", c.bytes);
    RunResult r = Run();
    EXPECT_EQ(r.code, c.code) << c.what << r.out << r.err;
    EXPECT_TRUE(Contains(r.out + r.err, c.says)) << c.what << r.out << r.err;
    EXPECT_EQ(ProBoardFileBytes(Users()), before) << c.what;
    EXPECT_FALSE(fs::exists(Work() / "PBTAVO.LOG")) << c.what;
    EXPECT_FALSE(fs::exists(Prog() / "PBTAVO.UND")) << c.what;
    EXPECT_FALSE(fs::exists(Prog() / "PBTAVO.UNT")) << c.what;
  }
  // The whole file converts after all of them.
  WriteBytes(Work() / "USERS.TVO", whole);
  EXPECT_EQ(Run().code, 0);
}

// Thousands are grouped in the count a sysop reads.
TEST_F(PbtavoRun, CutLargeDatabaseCountsItsUsersInThousands) {
  std::vector<TvoUser> many;
  many.reserve(1500);
  for (int i = 0; i < 1500; ++i) many.push_back({"User " + std::to_string(10000 + i), 1, 20, 0, 1});
  WriteCompiledDatabase(Work() / "USERS.TVO", many);
  std::vector<std::uint8_t> whole = ReadBytes(Work() / "USERS.TVO");
  WriteBytes(Work() / "USERS.TVO", {whole.begin(), whole.end() - 3});
  RunResult r = Run();
  EXPECT_EQ(r.code, 100);
  EXPECT_TRUE(Contains(r.out, "USERS.TVO ends after 1,499 of 1,500 users")) << r.out;
}

// A base whose five files disagree in their record counts is refused before
// anything is written: a shorter USERS.BBS or USERSPB.BBS would stop the run
// half-way at a record that is not there, a shorter USERSXI.BBS or
// LASTREAD.BBS would give a new user another user's place there, and a
// longer index would name users who are not there.
struct DamagedBase {
  const char* name;
  std::vector<std::pair<const char*, int>> records;  // file, records it keeps
  std::string says;  // the files' part of the line, with {} for the directory
};

void PrintTo(const DamagedBase& base, std::ostream* out) {
  *out << base.name;
}

class PbtavoDamagedBase : public PbtavoRun, public ::testing::WithParamInterface<DamagedBase> {};

std::size_t RecordSizeOf(const std::string& file) {
  if (file == "USERS.BBS") return kBbsUserSize;
  if (file == "USERSPB.BBS") return kPbUserSize;
  if (file == "USERSIDX.BBS") return kBbsIndexEntrySize;
  if (file == "USERSXI.BBS") return kBbsUserXiSize;
  return kBbsLastReadSize;
}

TEST_P(PbtavoDamagedBase, IsRefusedInOneLineBeforeAnyChange) {
  // Named the DOS way, through a drive: the line names the host's files.
  WriteBytes(Pb() / "CONFIG.PRO", ConfigPro("D:\\PB\\USERS"));
  env_ = "PB='D:\\PB' TAVO_DRIVE_D=" + Quoted(dir_.path().string());
  for (const auto& [file, records] : GetParam().records) {
    fs::resize_file(Users() / file, std::uintmax_t(records) * RecordSizeOf(file));
  }
  std::vector<std::vector<std::uint8_t>> before = ProBoardFileBytes(Users());

  RunResult r = Run();

  EXPECT_EQ(r.code, 1) << r.out << r.err;
  std::string says = GetParam().says;
  const std::string directory = Users().string() + "/";
  for (std::size_t at; (at = says.find("{}")) != std::string::npos;) {
    says.replace(at, 2, directory);
  }
  EXPECT_TRUE(Contains(WithoutBlanks(r.out),
                       WithoutBlanks("ERROR: " + says +
                                     ": the user base must be repaired (its index rebuilt) before "
                                     "converting")))
      << r.out;
  EXPECT_TRUE(r.err.empty()) << r.err;
  EXPECT_EQ(ProBoardFileBytes(Users()), before);
  EXPECT_FALSE(fs::exists(Work() / "PBTAVO.LOG"));
}

INSTANTIATE_TEST_SUITE_P(
    Counts, PbtavoDamagedBase,
    ::testing::Values(
        DamagedBase{"UsersBbsShort",
                    {{"USERS.BBS", 2}},
                    "{}USERS.BBS holds 2 records where the other user files hold 3"},
        DamagedBase{"UsersPbShort",
                    {{"USERSPB.BBS", 2}},
                    "{}USERSPB.BBS holds 2 records where the other user files hold 3"},
        DamagedBase{"IndexShort",
                    {{"USERSIDX.BBS", 2}},
                    "{}USERSIDX.BBS holds 2 records where the other user files hold 3"},
        DamagedBase{"UsersXiShort",
                    {{"USERSXI.BBS", 2}},
                    "{}USERSXI.BBS holds 2 records where the other user files hold 3"},
        DamagedBase{"LastReadShort",
                    {{"LASTREAD.BBS", 2}},
                    "{}LASTREAD.BBS holds 2 records where the other user files hold 3"},
        DamagedBase{"IndexLong",
                    {{"USERSIDX.BBS", 4}},
                    "{}USERSIDX.BBS holds 4 records where the other user files hold 3"},
        DamagedBase{"TwoFilesShort",
                    {{"USERSXI.BBS", 1}, {"LASTREAD.BBS", 2}},
                    "{}USERSXI.BBS holds 1 record and {}LASTREAD.BBS 2 where the other user "
                    "files hold 3"}),
    [](const ::testing::TestParamInfo<DamagedBase>& test) { return std::string(test.param.name); });

#if defined(__SANITIZE_ADDRESS__)
#define TAVO_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVO_UNDER_ASAN 1
#endif
#endif

// A site of four million users under a 64 MB address-space limit: 8 bytes an
// entry (32 MB) would fit, the name index really takes twice that, and the
// limit leaves less than the machine has free. Refused in its line, not by a
// failed allocation.
TEST_F(PbtavoRun, SiteBeyondTheProcessLimitIsRefusedBeforeItsIndexIsLoaded) {
#ifdef TAVO_UNDER_ASAN
  GTEST_SKIP() << "the address sanitizer reserves the address space a limit would count";
#else
  constexpr std::uintmax_t kUsers = std::uintmax_t(1) << 22;
  // Sparse files: the users beyond the first three are holes of zeros.
  const std::pair<const char*, std::uintmax_t> files[] = {{"USERS.BBS", kBbsUserSize},
                                                          {"USERSPB.BBS", kPbUserSize},
                                                          {"USERSIDX.BBS", kBbsIndexEntrySize},
                                                          {"USERSXI.BBS", kBbsUserXiSize},
                                                          {"LASTREAD.BBS", kBbsLastReadSize}};
  for (const auto& [name, size] : files) fs::resize_file(Users() / name, kUsers * size);
  shell_ = "ulimit -v 65536; ";
  RunResult r = Run();
  EXPECT_EQ(r.code, 1) << r.out << r.err;
  EXPECT_TRUE(Contains(r.out, "WORNING! Not enough memory")) << r.out << r.err;
  EXPECT_TRUE(Contains(
      r.out, "Memory space required: " +
                 std::to_string(RunMemoryRequired(kUsers, fs::file_size(Work() / "USERS.TVO"))) +
                 " Bytes"));
  EXPECT_TRUE(r.err.empty()) << r.err;
  for (const auto& [name, size] : files) EXPECT_EQ(fs::file_size(Users() / name), kUsers * size);
  EXPECT_FALSE(fs::exists(Work() / "PBTAVO.LOG"));
#endif
}

// Started by a name without a directory, the converter takes PBTAVO.CFG and
// SITEKEYS.CFG from the current directory.
TEST_F(PbtavoRun, StartedWithoutADirectoryReadsItsSettingsHere) {
  fs::rename(Prog() / "PBTAVO.CFG", Work() / "PBTAVO.CFG");
  fs::rename(Prog() / "SITEKEYS.CFG", Work() / "SITEKEYS.CFG");
  env_ += " PATH=" + Quoted(Prog().string() + ":/usr/bin:/bin");
  RunResult r = Run("pbtavo");
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_TRUE(Contains(r.out, "\n1 New users were added to database.\n")) << r.out;
}

// The whole road: the manager compiles its database unattended, the
// converter brings it to the site.
TEST_F(PbtavoRun, AfterTavomgrCompile) {
  fs::path tavomgr = fs::path(TAVO_BIN_DIR) / "tavomgr";
  if (!fs::exists(tavomgr)) GTEST_SKIP() << "tavomgr is not built";
  std::vector<std::uint8_t> database;
  for (const TvoUser& u : users_) {
    formats::UserRecord record;
    record.SetName(u.name);
    record.EncodeKey(u.key);
    record.SetSecurity(u.security);
    record.SetSubDate(u.subDate);
    record.SetAttribute(u.mode);
    database.insert(database.end(), record.bytes().begin(), record.bytes().end());
  }
  fs::remove(Work() / "USERS.TVO");
  WriteBytes(Work() / "USERS.TDB", database);
  RunResult compile = Run(tavomgr.string(), "/C");
  ASSERT_EQ(compile.code, 0) << compile.out << compile.err;
  ASSERT_TRUE(fs::exists(Work() / "USERS.TVO"));
  RunResult r = Run();
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_TRUE(Contains(r.out, "\n1 New users were added to database.\n")) << r.out;
  EXPECT_TRUE(Contains(r.out, "\n1 Users were updated.\n"));
  EXPECT_TRUE(Contains(r.out, "\n1 Users were moved to Basic Security.\n"));
  EXPECT_TRUE(Contains(r.out, "\n1 Users were deleted.\n"));
  EXPECT_EQ(ReadPbUsers(Users())[3].Password(),
            kit::DerivePassword(1234570u + std::uint32_t(kSiteKey)));
}

}  // namespace
}  // namespace converter::testing
