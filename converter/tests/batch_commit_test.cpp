// Batches of users committed to the five files so that a failure at any file
// operation leaves all five as they were when the batch began; and so that a
// process that ends at any write, killed or out of power, leaves what the
// next run undoes to exactly that state before it converts again.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "converter/batch_journal.h"
#include "converter/convert_user.h"
#include "converter/user_files.h"
#include "kit/keys.h"
#include "platform/io_error.h"
#include "platform/record_file.h"
#include "site_fixture.h"

namespace converter::testing {
namespace {

using Files = std::vector<std::vector<std::uint8_t>>;

const kit::PackedDate kToday = kit::TextToDate("06-15-2026");
const kit::PackedDate kNextYear = kit::TextToDate("06-15-2027");

std::vector<SiteUser> Site() {
  std::vector<SiteUser> users;
  users.reserve(40);
  for (int i = 0; i < 40; ++i) users.push_back(MakeSiteUser("Caller " + std::to_string(i), 10));
  return users;
}

// Known callers refreshed and renewed among newcomers, in packet order.
std::vector<TvoUser> Packets() {
  std::vector<TvoUser> users;
  for (int i = 0; i < 120; ++i) {
    if (i % 3 == 0) {
      users.push_back({"CALLER " + std::to_string(i % 40), 1000000 + i, 30, kNextYear,
                       std::uint8_t(i % 2 == 0 ? 1 : 3)});
    } else {
      users.push_back({"Newcomer " + std::to_string(i), 1000000 + i, 20, kNextYear, 1});
    }
  }
  return users;
}

// The run's loop: batches converted and committed, the files closed after
// a failure as the run closes them. `committed` is called after each commit.
// True when no failure came; else `failedOn` names the file of the failure.
bool ConvertInBatches(
    const fs::path& dir, const std::vector<TvoUser>& packets,
    const std::function<void()>& committed = [] {}, std::string* failedOn = nullptr) {
  formats::ConverterSettings s = TestSettings();
  UserFiles files;
  try {
    if (!files.Open(dir.string(), (dir / "PBTAVO.JNL").string()))
      throw platform::IoError(platform::kFileNotFound, "open");
    NameIndex index;
    index.Load(files.Index());
    ConversionCounts counts;
    ConversionContext context{s, 777001, 777002, kToday, index, files, counts};
    std::vector<PacketUser> batch;
    for (std::size_t i = 0; i < packets.size(); ++i) {
      formats::FixedPart::Bytes fixed = FixedBytes(packets[i]);
      batch.push_back(DecodePacketUser(context, kit::ScrambleText(packets[i].name), fixed));
      if (batch.size() == 16 || i + 1 == packets.size()) {
        ConvertUsers(context, batch);
        files.Commit();
        committed();
        batch.clear();
      }
    }
    files.Close();
    return true;
  } catch (const platform::IoError& e) {
    if (failedOn != nullptr) *failedOn = e.File();
    files.CloseAfterFailure();
    return false;
  }
}

// The five files of an uninterrupted run at the start of each of its
// batches, and at its end.
std::vector<Files> BatchStarts(const std::vector<TvoUser>& packets) {
  TempDir dir;
  WriteProBoardFiles(dir.path(), Site());
  std::vector<Files> starts{ProBoardFileBytes(dir.path())};
  EXPECT_TRUE(ConvertInBatches(dir.path(), packets,
                               [&] { starts.push_back(ProBoardFileBytes(dir.path())); }));
  return starts;
}

// The files are as the batch under way found them, or as it left them once
// it was whole in them.
::testing::AssertionResult AtAnEndOfTheBatch(const Files& files, const std::vector<Files>& starts,
                                             std::size_t batch) {
  if (files == starts[batch]) return ::testing::AssertionSuccess() << "as the batch began";
  if (batch + 1 < starts.size() && files == starts[batch + 1]) {
    return ::testing::AssertionSuccess() << "as the batch ended";
  }
  return ::testing::AssertionFailure() << "neither as batch " << batch + 1 << " began nor ended";
}

// The batch that fails is undone whole. Only a failure after its journal is
// gone, in the sync of the journal's directory, comes too late to undo it;
// the batch is in the files for good by then.
TEST(BatchCommit, AFailureAtAnyFileOperationLeavesTheFilesInStep) {
  StartKit();
  std::vector<TvoUser> packets = Packets();
  std::vector<Files> starts = BatchStarts(packets);
  bool completed = false;
  long n = 1;
  for (; !completed && n < 5000; ++n) {
    SCOPED_TRACE("failure at operation " + std::to_string(n));
    TempDir dir;
    WriteProBoardFiles(dir.path(), Site());
    std::size_t commits = 0;
    std::string failedOn;
    platform::FailFileOperationAfter(n);
    completed = ConvertInBatches(
        dir.path(), packets, [&] { ++commits; }, &failedOn);
    platform::FailFileOperationAfter(0);
    EXPECT_TRUE(FilesInStep(dir.path(), true));
    if (completed) continue;
    Files files = ProBoardFileBytes(dir.path());
    ::testing::AssertionResult end = AtAnEndOfTheBatch(files, starts, commits);
    EXPECT_TRUE(end) << "failure on " << failedOn;
    if (end && files != starts[commits]) {
      EXPECT_EQ(fs::path(failedOn).filename(), kJournalFileName) << "the batch stayed";
    }
  }
  EXPECT_TRUE(completed);
  EXPECT_GT(n, 20) << "the run needs more file operations than that";
}

// A process ended at each write system call in turn, in any of eight
// batches: the journal it left, played back, puts the files back as the
// batch under way found them - not only the records appended, but every
// known user's record it rewrote - and the next run converts again and ends
// them byte for byte as after a run never cut short.
TEST(BatchCommit, EndedAtAnyWriteTheNextRunEndsAsAnUninterruptedOne) {
  StartKit();
  std::vector<TvoUser> packets = Packets();
  std::vector<Files> starts = BatchStarts(packets);
  bool completed = false, playedBack = false;
  long n = 1;
  for (; !completed && n < 5000; ++n) {
    SCOPED_TRACE("ended at write " + std::to_string(n));
    TempDir dir;
    WriteProBoardFiles(dir.path(), Site());
    // One byte from the child for each commit it made.
    int commitPipe[2];
    ASSERT_EQ(pipe(commitPipe), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(commitPipe[0]);
      platform::ExitAtWriteCall(n);
      auto tell = [&] { (void)!write(commitPipe[1], "c", 1); };
      _exit(ConvertInBatches(dir.path(), packets, tell) ? 0 : 1);
    }
    close(commitPipe[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    std::size_t commits = 0;
    char byte;
    while (read(commitPipe[0], &byte, 1) == 1) ++commits;
    close(commitPipe[0]);
    ASSERT_TRUE(WIFEXITED(status));
    completed = WEXITSTATUS(status) == 0;
    ASSERT_TRUE(completed || WEXITSTATUS(status) == platform::kExitAtWriteStatus);
    ASSERT_LT(commits, starts.size());

    fs::path journal = dir.path() / kJournalFileName;
    Playback playback = PlayBackJournal(journal.string());
    ASSERT_NE(playback, Playback::kMismatch);
    playedBack = playedBack || playback == Playback::kRolledBack;
    EXPECT_FALSE(fs::exists(journal));
    EXPECT_TRUE(FilesInStep(dir.path(), true));
    Files files = ProBoardFileBytes(dir.path());
    if (playback == Playback::kRolledBack) {
      EXPECT_TRUE(files == starts[commits]) << "not as batch " << commits + 1 << " began";
    } else {
      EXPECT_TRUE(AtAnEndOfTheBatch(files, starts, commits));
    }
    ASSERT_TRUE(ConvertInBatches(dir.path(), packets));
    EXPECT_TRUE(ProBoardFileBytes(dir.path()) == starts.back());
  }
  EXPECT_TRUE(completed);
  EXPECT_TRUE(playedBack);
  EXPECT_GT(n, 40) << "eight batches need more writes than that";
}

}  // namespace
}  // namespace converter::testing
