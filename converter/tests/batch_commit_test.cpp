// Batches of users committed to the five files so that a failure at any file
// operation leaves all five in step: as many records in each, and no index
// entry without its user; and so that a process that ends at any write,
// killed or out of power, leaves what the next run undoes.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "converter/batch_journal.h"
#include "converter/convert_user.h"
#include "converter/user_files.h"
#include "kit/keys.h"
#include "platform/io_error.h"
#include "platform/record_file.h"
#include "site_fixture.h"

namespace converter::testing {
namespace {

const kit::PackedDate kToday = kit::TextToDate("06-15-2026");
const kit::PackedDate kNextYear = kit::TextToDate("06-15-2027");

std::vector<SiteUser> Site() {
  std::vector<SiteUser> users;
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
// a failure as the run closes them. True when no failure came.
bool ConvertInBatches(const fs::path& dir, const std::vector<TvoUser>& packets) {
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
        batch.clear();
      }
    }
    files.Close();
    return true;
  } catch (const platform::IoError&) {
    files.CloseAfterFailure();
    return false;
  }
}

TEST(BatchCommit, AFailureAtAnyFileOperationLeavesTheFilesInStep) {
  StartKit();
  std::vector<TvoUser> packets = Packets();
  bool completed = false;
  long n = 1;
  for (; !completed && n < 5000; ++n) {
    TempDir dir;
    WriteProBoardFiles(dir.path(), Site());
    platform::FailFileOperationAfter(n);
    completed = ConvertInBatches(dir.path(), packets);
    platform::FailFileOperationAfter(0);
    EXPECT_TRUE(FilesInStep(dir.path(), true)) << "failure at operation " << n;
  }
  EXPECT_TRUE(completed);
  EXPECT_GT(n, 20) << "the run needs more file operations than that";
}

// A process ended at each write system call in turn, in any of eight
// batches: the next run plays back the journal it left and converts again,
// and the files end byte for byte as after a run never cut short.
TEST(BatchCommit, EndedAtAnyWriteTheNextRunEndsAsAnUninterruptedOne) {
  StartKit();
  std::vector<TvoUser> packets = Packets();
  std::vector<std::vector<std::uint8_t>> uninterrupted;
  {
    TempDir dir;
    WriteProBoardFiles(dir.path(), Site());
    ASSERT_TRUE(ConvertInBatches(dir.path(), packets));
    uninterrupted = ProBoardFileBytes(dir.path());
  }
  bool completed = false, playedBack = false;
  long n = 1;
  for (; !completed && n < 5000; ++n) {
    SCOPED_TRACE("ended at write " + std::to_string(n));
    TempDir dir;
    WriteProBoardFiles(dir.path(), Site());
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      platform::ExitAtWriteCall(n);
      _exit(ConvertInBatches(dir.path(), packets) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    completed = WEXITSTATUS(status) == 0;
    ASSERT_TRUE(completed || WEXITSTATUS(status) == platform::kExitAtWriteStatus);

    fs::path journal = dir.path() / kJournalFileName;
    Playback playback = PlayBackJournal(journal.string());
    ASSERT_NE(playback, Playback::kMismatch);
    playedBack = playedBack || playback == Playback::kRolledBack;
    EXPECT_FALSE(fs::exists(journal));
    EXPECT_TRUE(FilesInStep(dir.path(), true));
    ASSERT_TRUE(ConvertInBatches(dir.path(), packets));
    EXPECT_TRUE(ProBoardFileBytes(dir.path()) == uninterrupted);
  }
  EXPECT_TRUE(completed);
  EXPECT_TRUE(playedBack);
  EXPECT_GT(n, 40) << "eight batches need more writes than that";
}

}  // namespace
}  // namespace converter::testing
