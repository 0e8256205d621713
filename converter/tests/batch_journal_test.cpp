// The journal read back after it was cut short anywhere, or damaged: only
// its whole parts are played back, and a journal without a whole header is
// dropped without a change to the files.

#include "converter/batch_journal.h"

#include <gtest/gtest.h>

#include "site_fixture.h"

namespace converter::testing {

using formats::kBbsIndexEntrySize;
using formats::kBbsLastReadSize;
using formats::kBbsUserSize;
using formats::kBbsUserXiSize;
using formats::kPbUserSize;
using formats::kUserFileCount;
using formats::kUserFileNames;

namespace {

constexpr std::size_t kSizes[] = {kBbsUserSize, kPbUserSize, kBbsIndexEntrySize, kBbsUserXiSize,
                                  kBbsLastReadSize};
using Files = std::vector<std::vector<std::uint8_t>>;

std::vector<SiteUser> Callers() {
  std::vector<SiteUser> users;
  users.reserve(6);
  for (int i = 0; i < 6; ++i) users.push_back(MakeSiteUser("Caller " + std::to_string(i), 10));
  return users;
}

void WriteFiles(const fs::path& dir, const Files& files) {
  for (std::size_t i = 0; i < kUserFileCount; ++i) WriteBytes(dir / kUserFileNames[i], files[i]);
}

// A batch as the journal sees it: region A of USERS.BBS rewritten twice
// (noted before the batch began, and again later), region B of USERSPB.BBS
// once, a record appended to every file; LASTREAD.BBS ends in a partial
// record that the append goes over.
struct Batch {
  Files original, written;
  std::vector<std::uint8_t> journal;
  std::size_t header = 0, firstGroupEnd = 0;  // bytes of the journal
  static constexpr std::int64_t kA = 2 * kBbsUserSize + 40, kB = 3 * kPbUserSize + 100;
  static constexpr std::size_t kLength = 24, kTail = 150;
};

Batch MakeBatch(const fs::path& dir) {
  Batch b;
  WriteProBoardFiles(dir, Callers());
  std::vector<std::uint8_t> lastRead = ReadBytes(dir / "LASTREAD.BBS");
  lastRead.insert(lastRead.end(), Batch::kTail, 0x77);
  WriteBytes(dir / "LASTREAD.BBS", lastRead);
  b.original = ProBoardFileBytes(dir);

  std::array<platform::RecordFile, kUserFileCount> files;
  for (std::size_t i = 0; i < kUserFileCount; ++i) {
    files[i].Assign((dir / kUserFileNames[i]).string());
    EXPECT_TRUE(files[i].Reset(kSizes[i]));
  }
  std::string name = (dir / kJournalFileName).string();
  BatchJournal journal;
  journal.Attach(name, dir.string(), {&files[0], &files[1], &files[2], &files[3], &files[4]});
  const std::vector<std::uint8_t>& bbs = b.original[0];
  journal.Note(0, Batch::kA, {bbs.data() + Batch::kA, Batch::kLength});
  journal.Begin();
  b.firstGroupEnd = std::size_t(fs::file_size(name));
  std::vector<std::uint8_t> between(Batch::kLength, 0xA1);
  journal.Note(0, Batch::kA, between);
  journal.Note(1, Batch::kB, {b.original[1].data() + Batch::kB, Batch::kLength});
  journal.SyncNotes();
  EXPECT_TRUE(journal.Abandon());
  b.journal = ReadBytes(name);
  b.header = 8 + 2 + dir.string().size() + 5 * 8 + 8;

  b.written = b.original;
  std::fill_n(b.written[0].begin() + Batch::kA, Batch::kLength, 0xA2);
  std::fill_n(b.written[1].begin() + Batch::kB, Batch::kLength, 0xB2);
  for (std::size_t i = 0; i < kUserFileCount; ++i) {
    std::vector<std::uint8_t>& f = b.written[i];
    f.resize(f.size() / kSizes[i] * kSizes[i]);
    f.insert(f.end(), kSizes[i], std::uint8_t(0xC0 + i));
  }
  return b;
}

// The files after a play back of the parts before `cut`.
Files Expected(const Batch& b, std::size_t cut) {
  if (cut < b.header) return b.written;
  Files files = b.written;
  for (std::size_t i = 0; i < kUserFileCount; ++i) files[i].resize(b.original[i].size());
  auto restore = [&](std::size_t file, std::size_t at, std::size_t n) {
    std::copy_n(b.original[file].begin() + std::ptrdiff_t(at), n,
                files[file].begin() + std::ptrdiff_t(at));
  };
  if (cut >= b.firstGroupEnd) {
    restore(0, Batch::kA, Batch::kLength);
    std::size_t tail = b.original[4].size() - Batch::kTail;
    restore(4, tail, Batch::kTail);
  }
  if (cut >= b.journal.size()) restore(1, Batch::kB, Batch::kLength);
  return files;
}

TEST(BatchJournal, CutAnywhereOnlyWholePartsArePlayedBack) {
  TempDir dir;
  Batch b = MakeBatch(dir.path());
  ASSERT_GT(b.firstGroupEnd, b.header);
  ASSERT_GT(b.journal.size(), b.firstGroupEnd);
  fs::path journal = dir.path() / kJournalFileName;
  for (std::size_t cut = 0; cut <= b.journal.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    WriteFiles(dir.path(), b.written);
    WriteBytes(journal, {b.journal.begin(), b.journal.begin() + std::ptrdiff_t(cut)});
    Playback result = PlayBackJournal(journal.string());
    EXPECT_EQ(result, cut < b.header ? Playback::kNone : Playback::kRolledBack);
    EXPECT_FALSE(fs::exists(journal));
    ASSERT_TRUE(ProBoardFileBytes(dir.path()) == Expected(b, cut));
  }
}

// A changed byte makes its part count as never written, and all after it.
TEST(BatchJournal, DamagedPartsAndAllAfterThemAreIgnored) {
  TempDir dir;
  Batch b = MakeBatch(dir.path());
  struct Case {
    const char* where;
    std::size_t at;
    std::size_t playedUpTo;  // as if cut there
  } cases[] = {{"magic", 0, 0},
               {"header size", b.header - 12, 0},
               {"header checksum", b.header - 1, 0},
               {"first group", b.header + 20, b.header},
               {"second group tag", b.firstGroupEnd, b.firstGroupEnd},
               {"second group entries", b.journal.size() - 20, b.firstGroupEnd},
               {"last byte", b.journal.size() - 1, b.firstGroupEnd}};
  fs::path journal = dir.path() / kJournalFileName;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    WriteFiles(dir.path(), b.written);
    std::vector<std::uint8_t> damaged = b.journal;
    damaged[c.at] ^= 0x20;
    WriteBytes(journal, damaged);
    PlayBackJournal(journal.string());
    EXPECT_FALSE(fs::exists(journal));
    EXPECT_TRUE(ProBoardFileBytes(dir.path()) == Expected(b, c.playedUpTo));
  }
}

// The writer's states as its callers meet them: a journal on the disk from
// Begin to Finish or Abandon, each step taken once, and Abandon telling
// whether the files may have been written.
TEST(BatchJournal, TheWritersStatesAsTheirCallersSeeThem) {
  TempDir dir;
  WriteProBoardFiles(dir.path(), Callers());
  std::array<platform::RecordFile, kUserFileCount> files;
  for (std::size_t i = 0; i < kUserFileCount; ++i) {
    files[i].Assign((dir.path() / kUserFileNames[i]).string());
    ASSERT_TRUE(files[i].Reset(kSizes[i]));
  }
  const fs::path name = dir.path() / kJournalFileName;
  BatchJournal journal;
  journal.Attach(name.string(), dir.path().string(),
                 {&files[0], &files[1], &files[2], &files[3], &files[4]});
  EXPECT_FALSE(journal.Begun());
  EXPECT_FALSE(journal.Abandon()) << "nothing was begun";
  EXPECT_FALSE(fs::exists(name));

  journal.Begin();
  ASSERT_TRUE(journal.Begun());
  const std::uintmax_t headed = fs::file_size(name);
  journal.Begin();
  EXPECT_EQ(fs::file_size(name), headed) << "a second Begin made the journal again";
  journal.Finish();
  EXPECT_FALSE(journal.Begun());
  EXPECT_FALSE(fs::exists(name));
  journal.Finish();  // no batch under way: nothing to do

  journal.SyncNotes();  // the first sync of a batch begins it
  ASSERT_TRUE(journal.Begun());
  EXPECT_TRUE(journal.Abandon()) << "the batch may have written";
  EXPECT_FALSE(journal.Begun());
  EXPECT_TRUE(fs::exists(name)) << "an abandoned batch keeps its journal for the play back";
}

#ifndef NDEBUG
// A batch begun, and the journal then attached again as if for another.
void AttachWithABatchUnderWay(const fs::path& dir) {
  std::array<platform::RecordFile, kUserFileCount> files;
  for (std::size_t i = 0; i < kUserFileCount; ++i) {
    files[i].Assign((dir / kUserFileNames[i]).string());
    if (!files[i].Reset(kSizes[i])) std::abort();
  }
  const std::array<platform::RecordFile*, kUserFileCount> five{&files[0], &files[1], &files[2],
                                                               &files[3], &files[4]};
  const std::string name = (dir / kJournalFileName).string();
  BatchJournal journal;
  journal.Attach(name, dir.string(), five);
  journal.Begin();
  journal.Attach(name, dir.string(), five);
}

// In a debug build a step the states do not allow stops the program at once
// with the rule it broke, before it can reach the files.
TEST(BatchJournalDeathTest, AStepTheStatesDoNotAllowStopsADebugBuild) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TempDir dir;
  WriteProBoardFiles(dir.path(), Callers());
  EXPECT_DEATH(AttachWithABatchUnderWay(dir.path()),
               "BatchJournal: attached with a batch under way");
}
#endif

}  // namespace
}  // namespace converter::testing
