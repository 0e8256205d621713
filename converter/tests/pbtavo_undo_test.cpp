// pbtavo --undo: a run taken back leaves the five user files byte for byte
// as they were before it; a site whose files changed after the run is
// refused and left as it is; an undo ended at any of its writes leaves the
// state after the run or (once the next pass has finished it) the state
// before it; and an undo is not undone again.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <regex>

#include "converter/batch_journal.h"
#include "converter/converter_run.h"
#include "converter/journal_format.h"
#include "converter/site_start.h"
#include "converter/undo_file.h"
#include "converter/undo_run.h"
#include "platform/record_file.h"
#include "site_fixture.h"
#include "site_run.h"
#include "test-support/unusual_files.h"

namespace converter::testing {

using formats::kBbsUserSize;
using testsupport::ShellQuoted;

namespace {

std::string SiteContents(const SiteRun& site) {
  return testsupport::DirectoryContents(site.Prog().string()) + "\n" +
         testsupport::DirectoryContents(site.Pb().string()) + "\n" +
         testsupport::DirectoryContents(site.Work().string());
}

// Known records (of USERS.BBS or USERSPB.BBS) the run changed.
long RecordsChanged(const fs::path& before, const fs::path& after) {
  const auto was = ReadBbsUsers(before), is = ReadBbsUsers(after);
  const auto pbWas = ReadPbUsers(before), pbIs = ReadPbUsers(after);
  long n = 0;
  for (std::size_t k = 0; k < was.size(); ++k) {
    n += was[k].bytes != is[k].bytes || pbWas[k].bytes != pbIs[k].bytes;
  }
  return n;
}

// The user files copied with their modification times, and put back into
// the very files they came from: as far as the undo can tell, files that
// nobody touched since.
void KeepWithTimes(const fs::path& users, const fs::path& kept) {
  fs::copy(users, kept);
  for (const fs::directory_entry& file : fs::directory_iterator(users)) {
    fs::last_write_time(kept / file.path().filename(), fs::last_write_time(file.path()));
  }
}
void PutBackInPlace(const fs::path& kept, const fs::path& users) {
  for (const fs::directory_entry& file : fs::directory_iterator(users)) {
    if (!fs::exists(kept / file.path().filename())) fs::remove(file.path());
  }
  for (const fs::directory_entry& file : fs::directory_iterator(kept)) {
    const fs::path into = users / file.path().filename();
    fs::copy_file(file.path(), into, fs::copy_options::overwrite_existing);
    fs::last_write_time(into, fs::last_write_time(file.path()));
  }
}

std::string UndoneLine(long removed, long restored) {
  return " was undone: " + std::to_string(removed) + " users removed, " + std::to_string(restored) +
         " restored";
}

// Callers refreshed, renewed and deleted, newcomers added, as `adds` and
// `rewrites` ask; every third packet a caller.
std::vector<TvoUser> Packets(int callers, int n, bool adds, bool rewrites) {
  std::vector<TvoUser> users;
  for (int i = 0; i < n; ++i) {
    const bool caller = rewrites && (!adds || i % 3 == 0);
    if (!caller && !adds) continue;
    std::string name =
        caller ? "Caller " + std::to_string(i % callers) : "Newcomer " + std::to_string(i);
    users.push_back({name, 1000000 + i, std::uint16_t(20 + i % 7), DaysFromToday(100 + i % 5),
                     std::uint8_t(std::array{1, 3, 5, 1}[std::size_t(i % 4)])});
  }
  return users;
}

std::vector<SiteUser> Callers(int n) {
  std::vector<SiteUser> users;
  users.reserve(std::size_t(n));
  for (int i = 0; i < n; ++i) users.push_back(MakeSiteUser("Caller " + std::to_string(i), 10));
  return users;
}

struct UndoneRun {
  const char* name;
  int callers;
  int packets;
  bool adds, rewrites;
};

void PrintTo(const UndoneRun& run, std::ostream* out) {
  *out << run.name;
}

class PbtavoUndo : public ::testing::TestWithParam<UndoneRun> {
 protected:
  SiteRun site_;
};

TEST_P(PbtavoUndo, PutsTheFilesBackAsTheRunFoundThem) {
  const UndoneRun& run = GetParam();
  site_.Build(Callers(run.callers), Packets(run.callers, run.packets, run.adds, run.rewrites));
  ASSERT_EQ(site_.Pbtavo().code, 0);
  const fs::path undo = site_.Prog() / kUndoFileName;
  ASSERT_TRUE(fs::exists(undo));
  EXPECT_EQ(fs::status(undo).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  const long added = long(ReadBbsUsers(site_.Users()).size()) - run.callers;
  const long changed = RecordsChanged(site_.Original(), site_.Users());
  EXPECT_EQ(added > 0, run.adds);
  EXPECT_EQ(changed > 0, run.rewrites);
  const std::string log = ReadText(site_.Work() / "PBTAVO.LOG");

  SiteRunResult undone = site_.Pbtavo("--undo");
  ASSERT_EQ(undone.code, 0) << undone.out << undone.err;
  EXPECT_TRUE(SameUserFiles(site_.Users(), site_.Original()));
  static const std::regex kUndone("The run of [0-9]{2}-[0-9]{2}-[0-9]{4} [0-9]{2}:[0-9]{2}");
  EXPECT_TRUE(std::regex_search(undone.out, kUndone)) << undone.out;
  EXPECT_NE(undone.out.find(UndoneLine(added, changed)), std::string::npos) << undone.out;
  const std::string logged = ReadText(site_.Work() / "PBTAVO.LOG");
  ASSERT_EQ(logged.substr(0, log.size()), log);
  EXPECT_NE(logged.find(UndoneLine(added, changed), log.size()), std::string::npos) << logged;
  for (const char* left : {kUndoFileName, kUndoJournalName, kUndoTempName}) {
    EXPECT_FALSE(fs::exists(site_.Prog() / left)) << left;
  }

  // No undo of the undo.
  const std::string before = SiteContents(site_);
  SiteRunResult again = site_.Pbtavo("--undo");
  EXPECT_EQ(again.code, 1);
  EXPECT_NE(again.out.find(kNothingToUndo), std::string::npos) << again.out;
  EXPECT_EQ(SiteContents(site_), before);
}

// The last across a batch boundary: its callers' records are rewritten in
// both batches.
INSTANTIATE_TEST_SUITE_P(
    Runs, PbtavoUndo,
    ::testing::Values(UndoneRun{"AddsOnly", 20, 60, true, false},
                      UndoneRun{"RewritesOnly", 50, 200, false, true},
                      UndoneRun{"BothAcrossABatchBoundary", 300, 70000, true, true}),
    [](const ::testing::TestParamInfo<UndoneRun>& test) { return std::string(test.param.name); });

class PbtavoUndoAt : public ::testing::Test {
 protected:
  void SetUp() override {
    site_.Build(Callers(30), Packets(30, 120, true, true));
    ASSERT_EQ(site_.Pbtavo().code, 0);
  }
  SiteRun site_;
};

// The undo judges by what the files hold where the run left its records:
// the same bytes put back by a copy undo, whatever their times and inodes;
// a change to a record the run rewrote, or a user appended after it,
// refuses whatever the time says; a change to a record the run did not
// touch is no reason to refuse, and is kept.
TEST_F(PbtavoUndoAt, JudgesByWhatTheRunLeftInItsRecords) {
  const fs::path after = site_.Root() / "users.after";
  KeepWithTimes(site_.Users(), after);
  const std::vector<std::uint8_t> undo = ReadBytes(site_.Prog() / kUndoFileName);
  const std::string users = ShellQuoted(site_.Users().string());
  const std::string kept = ShellQuoted(after.string());
  // Callers 0, 3, 6... are in USERS.TVO and were rewritten; caller 1 not.
  const std::uintmax_t rewritten = kBbsUserSize * 3 + 100, untouched = kBbsUserSize * 1 + 100;
  const auto write4 = [](const fs::path& file, std::uintmax_t at) {
    std::vector<std::uint8_t> bytes = ReadBytes(file);
    for (std::uintmax_t i = at; i < at + 4; ++i) bytes[i] ^= 0xFF;
    std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
    out.seekp(std::streamoff(at));
    out.write(reinterpret_cast<const char*>(bytes.data() + at), 4);
  };
  struct Case {
    const char* what;
    std::function<void()> change;
    const char* refusal;  // none: undone
  };
  const std::string bbs = (site_.Users() / "USERS.BBS").string();
  const Case cases[] = {
      {"restored by cp -r",
       [&] {
         ASSERT_EQ(std::system(("rm -r " + users + " && cp -r " + kept + " " + users).c_str()), 0);
       },
       nullptr},
      {"restored by cp -a",
       [&] {
         ASSERT_EQ(std::system(("rm -r " + users + " && cp -a " + kept + " " + users).c_str()), 0);
       },
       nullptr},
      {"4 bytes into a rewritten record, then touch -d",
       [&] {
         write4(bbs, rewritten);
         ASSERT_EQ(std::system(("touch -d '2001-02-03 04:05' " + ShellQuoted(bbs)).c_str()), 0);
       },
       "ERROR: USERS.BBS user 4 changed"},
      {"4 bytes into a rewritten record, then touch -r",
       [&] {
         write4(bbs, rewritten);
         ASSERT_EQ(std::system(("touch -r " + ShellQuoted((after / "USERS.BBS").string()) + " " +
                                ShellQuoted(bbs))
                                   .c_str()),
                   0);
       },
       "ERROR: USERS.BBS user 4 changed"},
      {"a user appended by the BBS",
       [&] {
         std::vector<std::uint8_t> bytes = ReadBytes(bbs);
         bytes.resize(bytes.size() + kBbsUserSize, 'x');
         WriteBytes(bbs, bytes);
       },
       "ERROR: USERS.BBS grew by user "},
      {"4 bytes into the last user the run added",
       [&] { write4(bbs, fs::file_size(bbs) - kBbsUserSize + 100); },
       "ERROR: USERS.BBS new users 31+ changed"},
      {"4 bytes into a record the run did not touch", [&] { write4(bbs, untouched); }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutBackInPlace(after, site_.Users());
    WriteBytes(site_.Prog() / kUndoFileName, undo);
    fs::permissions(site_.Prog() / kUndoFileName, fs::perms::owner_read | fs::perms::owner_write);
    c.change();
    const std::vector<std::uint8_t> changedBbs = ReadBytes(bbs);
    const std::string before = SiteContents(site_);
    SiteRunResult r = site_.Pbtavo("--undo");
    if (c.refusal) {
      EXPECT_EQ(r.code, 1) << r.out;
      EXPECT_NE(r.out.find(std::string(c.refusal)), std::string::npos) << r.out;
      EXPECT_NE(r.out.find(kUndoChanged), std::string::npos) << r.out;
      EXPECT_EQ(SiteContents(site_), before);
      continue;
    }
    EXPECT_EQ(r.code, 0) << r.out;
    // The original files, but for the change the run had no part in.
    std::vector<std::uint8_t> expected = ReadBytes(site_.Original() / "USERS.BBS");
    for (std::uintmax_t i = untouched; i < untouched + 4; ++i) {
      if (changedBbs[i] != ReadBytes(after / "USERS.BBS")[i]) expected[i] = changedBbs[i];
    }
    EXPECT_EQ(ReadBytes(bbs), expected);
    for (const char* name : {"USERSPB.BBS", "USERSIDX.BBS", "USERSXI.BBS", "LASTREAD.BBS"}) {
      EXPECT_EQ(ReadBytes(site_.Users() / name), ReadBytes(site_.Original() / name)) << name;
    }
  }
}

// A journal or undo record that no longer fits the user files stops every
// pass with the same lines, naming the file and the way out, and changes
// nothing; --forget-undo then takes the files as they are, and the site
// converts again.
TEST_F(PbtavoUndoAt, JournalOfNoUseStopsEveryPassAlikeUntilItIsForgotten) {
  const std::vector<std::uint8_t> undo = ReadBytes(site_.Prog() / kUndoFileName);
  journal::Reader in(undo);
  journal::Contents contents;
  ASSERT_TRUE(journal::ReadHeader(in, journal::kUndoMagic, contents));
  journal::FileSizes larger = contents.sizes;
  for (std::int64_t& size : larger) size += 1 << 20;
  struct Case {
    const char* what;
    const char* file;
    std::vector<std::uint8_t> bytes;
    const char* says;
  };
  const Case cases[] = {
      {"a batch journal naming larger files", kJournalFileName,
       journal::HeaderBytes(journal::kBatchMagic, contents.directory, larger), kJournalMismatch},
      {"an undo journal that is damaged", kUndoJournalName,
       std::vector<std::uint8_t>(undo.begin(), undo.begin() + std::ptrdiff_t(undo.size() / 2)),
       kUndoJournalMismatch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(site_.Prog() / c.file, c.bytes);
    const std::string before = SiteContents(site_);
    for (const char* pass : {"", "--dry-run", "--undo", "--rebuild-index"}) {
      SiteRunResult r = site_.Pbtavo(pass);
      EXPECT_EQ(r.code, 1) << pass << r.out;
      const std::size_t at = r.out.find(c.says);
      ASSERT_NE(at, std::string::npos) << pass << r.out;
      EXPECT_EQ(r.out.substr(at),
                std::string(c.says) + "\n" + kWayOut[0] + "\n" + kWayOut[1] + "\n")
          << pass;
      EXPECT_EQ(SiteContents(site_), before) << pass;
    }
    SiteRunResult forget = site_.Pbtavo("--forget-undo");
    EXPECT_EQ(forget.code, 0) << forget.out;
    EXPECT_NE(forget.out.find(std::string(c.file) + " removed: it did not fit the user files"),
              std::string::npos)
        << forget.out;
    EXPECT_FALSE(fs::exists(site_.Prog() / c.file));
    EXPECT_FALSE(fs::exists(site_.Prog() / kUndoFileName));
    EXPECT_EQ(site_.Pbtavo("--undo").code, 1);
    EXPECT_EQ(site_.Pbtavo().code, 0);
    EXPECT_TRUE(fs::exists(site_.Prog() / kUndoFileName));
  }
}

// An undo file begun by a run that was killed (or that met a full disk as
// it began) is of no use: every pass that writes removes it first, even one
// that then refuses; a dry run leaves it.
TEST_F(PbtavoUndoAt, UndoFileBegunByARunThatDiedIsRemovedByThePassesThatWrite) {
  fs::rename(site_.Work() / "USERS.TVO", site_.Root() / "USERS.TVO");
  for (const char* pass : {"--dry-run", "", "--rebuild-index", "--undo"}) {
    SCOPED_TRACE(pass);
    WriteBytes(site_.Prog() / kUndoTempName, {});
    site_.Pbtavo(pass);
    EXPECT_EQ(fs::exists(site_.Prog() / kUndoTempName), std::string(pass) == "--dry-run");
  }
}

// A run cut short by a kill at any of its writes leaves the site as the run
// before it left it, once the next pass has taken the cut run back; that
// pass is an undo here, which then undoes the run before, complete.
TEST_F(PbtavoUndoAt, RunCutShortIsTakenBackWholeAndTheRunBeforeStaysUndoable) {
  const fs::path after = site_.Root() / "users.after";
  KeepWithTimes(site_.Users(), after);
  const std::vector<std::uint8_t> undo = ReadBytes(site_.Prog() / kUndoFileName);
  std::vector<TvoUser> second = Packets(30, 90, true, true);
  for (TvoUser& user : second) user.security = std::uint16_t(user.security + 40);
  WriteCompiledDatabase(site_.Work() / "USERS.TVO", second);
  bool completed = false;
  for (long n = 1; !completed && n < 400; n += 1 + n / 4) {
    SCOPED_TRACE("ended at write " + std::to_string(n));
    PutBackInPlace(after, site_.Users());
    WriteBytes(site_.Prog() / kUndoFileName, undo);
    fs::permissions(site_.Prog() / kUndoFileName, fs::perms::owner_read | fs::perms::owner_write);
    const SiteRunResult cut = site_.Pbtavo("", "TAVO_EXIT_AT_WRITE=" + std::to_string(n) + " exec");
    completed = cut.code == 0;
    if (completed) break;
    ASSERT_EQ(cut.code, platform::kExitAtWriteStatus) << cut.out;
    // Cut after its undo record was in place (as it logged), the run was
    // complete: the undo takes back that run, and the one before stays.
    bool throughRun = ReadBytes(site_.Prog() / kUndoFileName) != undo;
    if (fs::exists(site_.Prog() / kUndoTempName)) {
      UndoRecord begun;
      bool complete = false;
      throughRun =
          ReadBegunUndo((site_.Prog() / kUndoTempName).string(), begun, complete) && complete;
    }
    const SiteRunResult r = site_.Pbtavo("--undo");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(SameUserFiles(site_.Users(), throughRun ? after : site_.Original())) << r.out;
    for (const char* left : {kUndoTempName, kUndoJournalName, kJournalFileName}) {
      EXPECT_FALSE(fs::exists(site_.Prog() / left)) << left;
    }
  }
  EXPECT_TRUE(completed);
}

// A damaged undo record: --undo says so and shows the way out, which forgets
// it; a run just replaces it.
TEST_F(PbtavoUndoAt, DamagedUndoRecordShowsTheWayOut) {
  std::vector<std::uint8_t> undo = ReadBytes(site_.Prog() / kUndoFileName);
  undo.resize(undo.size() - 3);
  WriteBytes(site_.Prog() / kUndoFileName, undo);
  SiteRunResult r = site_.Pbtavo("--undo");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find(std::string(kUndoDamaged) + "\n" + kWayOut[0] + "\n" + kWayOut[1]),
            std::string::npos)
      << r.out;
  SiteRunResult forget = site_.Pbtavo("--forget-undo");
  EXPECT_EQ(forget.code, 0) << forget.out;
  EXPECT_FALSE(fs::exists(site_.Prog() / kUndoFileName));
  EXPECT_NE(site_.Pbtavo("--undo").out.find(kNothingToUndo), std::string::npos);
}

// A run that found nothing to change keeps an undo that changes nothing: the
// run before it is not taken back by mistake.
TEST_F(PbtavoUndoAt, AfterARunThatChangedNothingNothingIsTakenBack) {
  const fs::path after = site_.Root() / "users.after";
  fs::copy(site_.Users(), after);
  WriteCompiledDatabase(site_.Work() / "USERS.TVO", {{"Caller 1", 1234567, 20, 0, 0}});
  ASSERT_EQ(site_.Pbtavo().code, 0);
  ASSERT_TRUE(SameUserFiles(site_.Users(), after)) << "the second run changed the files";
  SiteRunResult r = site_.Pbtavo("--undo");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find(UndoneLine(0, 0)), std::string::npos) << r.out;
  EXPECT_TRUE(SameUserFiles(site_.Users(), after));
}

// Ended at each of its writes in turn, the undo leaves the files as the run
// left them (its undo still to be had) or its own journal, which the next
// pass - another undo, or a run that then stops for want of USERS.TVO -
// plays through to the files as they were before the run.
TEST_F(PbtavoUndoAt, EndedAtEveryWriteTheNextPassSortsItOut) {
  const fs::path after = site_.Root() / "users.after";
  KeepWithTimes(site_.Users(), after);
  const std::vector<std::uint8_t> undo = ReadBytes(site_.Prog() / kUndoFileName);
  bool completed = false, finishedByTheNextPass = false;
  for (long n = 1; !completed && n < 500; ++n) {
    SCOPED_TRACE("ended at write " + std::to_string(n));
    PutBackInPlace(after, site_.Users());
    fs::remove(site_.Work() / "PBTAVO.LOG");
    WriteBytes(site_.Prog() / kUndoFileName, undo);
    fs::permissions(site_.Prog() / kUndoFileName, fs::perms::owner_read | fs::perms::owner_write);
    SiteRunResult cut = site_.Pbtavo("--undo", "TAVO_EXIT_AT_WRITE=" + std::to_string(n) + " exec");
    completed = cut.code == 0;
    ASSERT_TRUE(completed || cut.code == platform::kExitAtWriteStatus) << cut.code << cut.out;
    if (completed) break;
    // Under way, still to be had, or done (and cut while it was logged).
    const bool underWay = fs::exists(site_.Prog() / kUndoJournalName);
    const bool toBeHad = !underWay && fs::exists(site_.Prog() / kUndoFileName);
    if (!underWay) {
      EXPECT_TRUE(SameUserFiles(site_.Users(), toBeHad ? after : site_.Original()));
    }
    if (n % 2 == 0) {
      const fs::path away = site_.Work() / "USERS.TVO.away";
      fs::rename(site_.Work() / "USERS.TVO", away);
      SiteRunResult run = site_.Pbtavo();
      fs::rename(away, site_.Work() / "USERS.TVO");
      EXPECT_EQ(run.code, 1) << run.out;
      EXPECT_TRUE(SameUserFiles(site_.Users(), toBeHad ? after : site_.Original()));
    }
    finishedByTheNextPass = finishedByTheNextPass || underWay;
    // The undo under way is finished by the next --undo, which says so and
    // ends well, unless the run above finished it already.
    const bool finishesIt = underWay && n % 2 != 0;
    SiteRunResult next = site_.Pbtavo("--undo");
    EXPECT_EQ(next.code, toBeHad || finishesIt ? 0 : 1) << next.out;
    if (finishesIt) {
      EXPECT_NE(next.out.find("it is complete now"), std::string::npos) << next.out;
    } else if (!toBeHad) {
      EXPECT_NE(next.out.find(kNothingToUndo), std::string::npos) << next.out;
    }
    // Whichever pass finished an undo cut short logged it.
    if (underWay) {
      EXPECT_NE(ReadText(site_.Work() / "PBTAVO.LOG").find(" was undone: "), std::string::npos);
    }
    EXPECT_TRUE(SameUserFiles(site_.Users(), site_.Original()));
    for (const char* left : {kUndoFileName, kUndoJournalName}) {
      EXPECT_FALSE(fs::exists(site_.Prog() / left)) << left;
    }
  }
  EXPECT_TRUE(completed);
  EXPECT_TRUE(finishedByTheNextPass);
}

}  // namespace
}  // namespace converter::testing
