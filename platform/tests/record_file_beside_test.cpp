// Two runs on one file at once: a reader beside a writer that changes a
// record in place, and two writers that chose the same temporary name.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "platform/io_error.h"
#include "platform/record_file.h"
#include "test-support/temp_directory.h"

namespace platform {
namespace {

constexpr std::size_t kRecord = 51;

// The record lies across a page boundary, where a read beside a write may
// meet half of each. Each read is of a file opened anew, as a reader that
// comes later is: nothing is served from what was read before.
TEST(RecordFileBeside, SteadyReadsNeverSeeARecordHalfWritten) {
  testsupport::WorkingDirectory directory;
  testsupport::WriteFileBytes("USERS.TDB", std::string(kRecord * 100, 'A'));
  constexpr std::int64_t kAt = 4096 / kRecord;  // record 80 holds byte 4096
  std::atomic<bool> done = false;
  std::thread writer([&] {
    RecordFile file;
    file.Assign("USERS.TDB");
    file.SetLockedWrites(true);
    if (!file.Reset(kRecord)) return;
    std::array<std::string, 2> records = {std::string(kRecord, 'A'), std::string(kRecord, 'B')};
    for (std::size_t n = 0; !done; ++n) {
      file.Seek(kAt);
      file.Write({reinterpret_cast<const std::uint8_t*>(records[n % 2].data()), kRecord});
      file.Flush();
    }
    file.Close();
  });
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  int mixed = 0;
  RecordFile file;
  file.Assign("USERS.TDB");
  file.SetSteadyReads(true);
  int reads = 0;
  std::string failure;
  try {
    while (std::chrono::steady_clock::now() < end) {
      if (!file.Reset(kRecord, FileAccess::kReadOnly)) break;
      std::array<std::uint8_t, kRecord> record{};
      file.Seek(kAt);
      file.Read(record);
      file.Close();
      ++reads;
      mixed += std::count(record.begin(), record.end(), record[0]) != kRecord ? 1 : 0;
    }
  } catch (const IoError& e) {
    failure = e.Report();
  }
  done = true;
  writer.join();
  EXPECT_EQ(failure, "");
  EXPECT_GT(reads, 0);
  EXPECT_EQ(mixed, 0);
}

// The second run takes the temporary name while the first still writes
// under it: the first refuses to put what now has the name in place, and
// the second's file arrives whole.
TEST(RecordFileBeside, AReplacementNeverPutsAnotherRunsTemporaryFileInPlace) {
  testsupport::WorkingDirectory directory;
  testsupport::WriteFileBytes("USERS.TVO", "old");
  FileReplacement first("USERS.TV$", "USERS.TVO", 1);
  const std::string firstText = "first, complete";
  first.File().WriteBlock(
      {reinterpret_cast<const std::uint8_t*>(firstText.data()), firstText.size()});
  FileReplacement second("USERS.TV$", "USERS.TVO", 1);
  const std::string secondText = "second";
  second.File().WriteBlock(
      {reinterpret_cast<const std::uint8_t*>(secondText.data()), secondText.size()});
  EXPECT_THROW(first.Commit(), IoError);
  EXPECT_EQ(testsupport::ReadFileBytes("USERS.TVO"), "old");
  second.Commit();
  EXPECT_EQ(testsupport::ReadFileBytes("USERS.TVO"), "second");

  // The same for a file written by other means and put in place by name.
  testsupport::WriteFileBytes("~REPORT.TMP", "Ann's letter");
  const std::optional<FileIdentity> ann = IdentityOfName("~REPORT.TMP");
  ASSERT_TRUE(ann.has_value());
  std::filesystem::remove("~REPORT.TMP");
  testsupport::WriteFileBytes("~REPORT.TMP", "Bob's half");
  EXPECT_THROW(ReplaceFile("~REPORT.TMP", "ANNSMI.TXT", true, &*ann), IoError);
  EXPECT_FALSE(std::filesystem::exists("ANNSMI.TXT"));
  EXPECT_EQ(testsupport::ReadFileBytes("~REPORT.TMP"), "Bob's half");
  const std::optional<FileIdentity> bob = IdentityOfName("~REPORT.TMP");
  ReplaceFile("~REPORT.TMP", "BOBSMI.TXT", true, &*bob);
  EXPECT_EQ(testsupport::ReadFileBytes("BOBSMI.TXT"), "Bob's half");
}

}  // namespace
}  // namespace platform
