// Batches of users committed to the five files so that a failure at any file
// operation leaves all five in step: as many records in each, and no index
// entry without its user.

#include <gtest/gtest.h>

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
  settings::ConverterSettings s = TestSettings();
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
      manager::FixedPart::Bytes fixed = FixedBytes(packets[i]);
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

}  // namespace
}  // namespace converter::testing
