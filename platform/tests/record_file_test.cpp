/*
 * Exercises record files from single reads and writes up to the replacement of a whole database
 * file. Most tests write through a RecordFile, close it, then compare the raw bytes on disk,
 * because writes are buffered and may reach the file only at a flush or close. Failures come from
 * real conditions, such as missing paths or a file size limit, or from a countdown set by
 * FailFileOperationAfter that makes the chosen operation fail. The replacement tests use that
 * countdown to stop at successive steps and check that the old data survives whole and no
 * temporary file remains.
 */
#include "platform/record_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <vector>

#include "platform/tests/temp_directory.h"

namespace platform {
namespace {

using testing::ReadBytes;
using testing::TempDirectory;
using testing::WriteBytes;

constexpr std::size_t kSize = 51;
using Record = std::array<std::uint8_t, kSize>;

Record Filled(std::uint8_t v) {
  Record r;
  r.fill(v);
  return r;
}

// The DOS error number an operation ends with; 0 when it succeeds.
int ErrorOf(const std::function<void()>& operation) {
  // Only IoError becomes a number; another exception passes through and fails the calling test.
  try {
    operation();
  } catch (const IoError& e) {
    return e.Code();
  }
  return 0;
}

class RecordFileTest : public ::testing::Test {
 protected:
  // The countdown is not tied to a file object, so one that has not run out would strike an
  // operation in a later test.
  void TearDown() override { FailFileOperationAfter(0); }
  TempDirectory dir;
};

TEST_F(RecordFileTest, RecordsWrittenReadBackAtTheirNumbers) {
  RecordFile f;
  f.Assign(dir / "USERS.TDB");
  f.Rewrite(kSize);
  for (int i = 0; i < 5; ++i) f.Write(Filled(static_cast<std::uint8_t>(i)));
  // Going back to overwrite record 2 must not cut off records 3 and 4; the size is still five
  // after reopening.
  f.Seek(2);
  f.Write(Filled(42));
  f.Close();

  ASSERT_TRUE(f.Reset(kSize));
  EXPECT_EQ(f.FileSize(), 5);
  Record r;
  std::vector<int> seen;
  while (!f.Eof()) {
    f.Read(r);
    seen.push_back(r[0]);
  }
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 42, 3, 4}));
  f.Seek(4);
  f.Read(r);
  EXPECT_EQ(r, Filled(4));
  EXPECT_EQ(f.FilePos(), 5);
}

// Whatever mix of single records and blocks a reader asks for, it gets each
// record once, in order, numbered from where the scan began, and no more
// than it asked for.
TEST_F(RecordFileTest, ScanHandsOutEachRecordOnceInOrder) {
  const std::string name = dir / "SCAN.DAT";
  std::string bytes;
  for (int r = 0; r < 23; ++r) bytes.append(kSize, char(r));
  bytes.push_back(char(0xEE));  // a partial record at the end is no record
  WriteBytes(name, bytes);
  // The letters in asks are repeated until the scan ends, so "nnbnb" mixes two single records, a
  // block, a single and a block over and over. The case starting at 3 allows 256 records a block
  // but wants only ten, which checks that the count, not the block size, ends the scan.
  struct Case {
    std::int64_t start, count;
    std::size_t perBlock;
    const char* asks;  // n: Next, b: NextBlock, repeated as needed
  } cases[] = {{0, 23, 5, "n"}, {0, 23, 5, "b"}, {0, 23, 4, "nnbnb"}, {3, 10, 256, "nb"},
               {0, 0, 8, "n"},  {22, 1, 1, "b"}, {0, 23, 1, "bn"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + "+" + std::to_string(c.count) + " " + c.asks);
    RecordFile file;
    file.Assign(name);
    ASSERT_TRUE(file.Reset(kSize, FileAccess::kReadOnly));
    file.Seek(c.start);
    RecordScan scan(file, c.count, c.perBlock);
    std::int64_t seen = 0;
    for (std::size_t ask = 0;; ++ask) {
      const bool block = c.asks[ask % std::strlen(c.asks)] == 'b';
      std::span<const std::uint8_t> got = block ? scan.NextBlock() : scan.Next();
      if (got.empty()) break;
      ASSERT_EQ(got.size() % kSize, 0u);
      // Numbers count from where the scan began: with a start of 3, the first record has number 0
      // although its bytes hold 3.
      EXPECT_EQ(scan.Number(), seen);
      if (block) {
        EXPECT_LE(got.size(), c.perBlock * kSize);
      } else {
        EXPECT_EQ(got.size(), kSize);
      }
      for (std::size_t at = 0; at < got.size(); at += kSize, ++seen) {
        EXPECT_EQ(got[at], std::uint8_t(c.start + seen));
      }
    }
    EXPECT_EQ(seen, c.count);
    // A finished scan stays finished: asking once more gives an empty span, not an error.
    EXPECT_TRUE(scan.Next().empty());
  }
}

// A scan that asks for records the file does not hold fails as a read past
// the end does.
TEST_F(RecordFileTest, ScanBeyondTheEndIsAReadError) {
  const std::string name = dir / "SCAN.DAT";
  WriteBytes(name, std::string(3 * kSize, 'a'));
  RecordFile file;
  file.Assign(name);
  ASSERT_TRUE(file.Reset(kSize, FileAccess::kReadOnly));
  RecordScan scan(file, 4, 8);
  // Only one Next is made, so the error has to come at the first request, although the file does
  // hold records 0 to 2.
  EXPECT_EQ(ErrorOf([&] { scan.Next(); }), kDiskReadError);
}

TEST_F(RecordFileTest, FileSizeCountsWholeRecordsOnly) {
  // 163 bytes at 51 a record make three records, and the ten bytes left over are not counted.
  WriteBytes(dir / "PART.DAT", std::string(3 * kSize + 10, 'x'));
  RecordFile f;
  f.Assign(dir / "PART.DAT");
  ASSERT_TRUE(f.Reset(kSize));
  EXPECT_EQ(f.FileSize(), 3);
  // Seeking to the position just after the last record is allowed; it is the read there that
  // fails.
  f.Seek(3);
  EXPECT_TRUE(f.Eof());
  Record r;
  EXPECT_EQ(ErrorOf([&] { f.Read(r); }), kDiskReadError);
}

TEST_F(RecordFileTest, ResetFailsQuietlyOnWhatCannotBeUpdated) {
  std::filesystem::create_directory(dir / "ADIR");
  WriteBytes(dir / "RO.DAT", "x");
  chmod((dir / "RO.DAT").c_str(), 0444);
  struct Case {
    std::string name;
    bool skipForRoot;
  } cases[] = {{dir / "MISSING.DAT", false}, {dir / "ADIR", false}, {dir / "RO.DAT", true}};
  for (const Case& c : cases) {
    if (c.skipForRoot && geteuid() == 0) continue;  // root may write anything
    RecordFile f;
    f.Assign(c.name);
    EXPECT_FALSE(f.Reset(kSize)) << c.name;
    EXPECT_FALSE(f.IsOpen()) << c.name;
  }
}

TEST_F(RecordFileTest, FailuresCarryTheirDosNumbers) {
  WriteBytes(dir / "ONE.DAT", std::string(kSize, 'a'));
  WriteBytes(dir / "TWO.DAT", std::string(kSize, 'b'));
  std::filesystem::create_directory(dir / "ADIR");
  // A mapping inherited from the environment would let the unmapped drive case create a file.
  unsetenv("TAVO_DRIVE_Q");
  Record r{};
  struct Case {
    const char* what;
    std::function<void()> operation;
    int code;
  } cases[] = {
      {"read past the end",
       [&] {
         RecordFile f;
         f.Assign(dir / "ONE.DAT");
         // A failed assertion only leaves the lambda; ErrorOf then returns 0, so the code
         // comparison fails as well.
         ASSERT_TRUE(f.Reset(kSize));
         f.Read(r);
         f.Read(r);
       },
       kDiskReadError},
      {"create in a missing directory",
       [&] {
         RecordFile f;
         f.Assign(dir / "NODIR/NEW.DAT");
         f.Rewrite(kSize);
       },
       kPathNotFound},
      {"create over a directory",
       [&] {
         RecordFile f;
         f.Assign(dir / "ADIR");
         f.Rewrite(kSize);
       },
       kAccessDenied},
      {"create on an unmapped drive",
       [&] {
         RecordFile f;
         f.Assign("Q:\\USERS.TDB");
         f.Rewrite(kSize);
       },
       kInvalidDrive},
      {"erase a missing file",
       [&] {
         RecordFile f;
         f.Assign(dir / "GONE.DAT");
         f.Erase();
       },
       kFileNotFound},
      {"rename a missing file",
       [&] {
         RecordFile f;
         f.Assign(dir / "GONE.DAT");
         f.Rename(dir / "NEW.DAT");
       },
       kFileNotFound},
      {"rename onto an existing file",
       [&] {
         RecordFile f;
         f.Assign(dir / "ONE.DAT");
         f.Rename(dir / "TWO.DAT");
       },
       kAccessDenied},
      {"read a file that is not open",
       [&] {
         RecordFile f;
         f.Read(r);
       },
       kFileNotOpen},
      {"seek beyond the end",
       [&] {
         RecordFile f;
         f.Assign(dir / "ONE.DAT");
         ASSERT_TRUE(f.Reset(kSize));
         // The file holds one record, so position 1 is its end and 2 is the first position beyond
         // it.
         f.Seek(2);
       },
       kDiskReadError},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.operation), c.code) << c.what;
  // The refused rename must have left the file that held the name untouched.
  EXPECT_EQ(ReadBytes(dir / "TWO.DAT"), std::string(kSize, 'b'));
}

TEST_F(RecordFileTest, FullDiskIsDiskWriteError) {
  RecordFile f;
  f.Assign(dir / "FULL.DAT");
  f.Rewrite(kSize);
  // The limit is 153 bytes and the loop writes 510. Being declared after the file, the limit is
  // lifted before the file object is destroyed.
  testing::FileSizeLimit full(3 * kSize);
  int code = ErrorOf([&] {
    for (int i = 0; i < 10; ++i) f.Write(Filled(1));
    // Small records can wait in the buffer without an error, so Close belongs inside the measured
    // operation: the full disk may show up only there.
    f.Close();
  });
  EXPECT_EQ(code, kDiskWriteError);
  // The file counts as closed even though the work on it ended in an error.
  EXPECT_FALSE(f.IsOpen());
}

TEST_F(RecordFileTest, ReportNamesNumberDescriptionAndFile) {
  RecordFile f;
  f.Assign(dir / "GONE.DAT");
  try {
    f.Erase();
    FAIL() << "erased a missing file";
  } catch (const IoError& e) {
    EXPECT_EQ(e.Report(), "Runtime error 2: File not found: " + (dir / "GONE.DAT"));
  }
}

TEST_F(RecordFileTest, EraseAndRenameWorkOnTheAssignedName) {
  WriteBytes(dir / "USERS.TMP", "new");
  WriteBytes(dir / "OLD.DAT", "old");
  RecordFile f;
  f.Assign(dir / "OLD.DAT");
  f.Erase();
  EXPECT_FALSE(std::filesystem::exists(dir / "OLD.DAT"));
  f.Assign(dir / "USERS.TMP");
  f.Rename(dir / "USERS.TDB");
  // Rename also changes the assigned name, so later operations on this object go to the new file.
  EXPECT_EQ(f.Name(), dir / "USERS.TDB");
  EXPECT_EQ(ReadBytes(dir / "USERS.TDB"), "new");
  EXPECT_FALSE(std::filesystem::exists(dir / "USERS.TMP"));
}

// Reads, writes and seeks in a random mix against a plain byte model, over a
// file large enough to cross the read-ahead and write-behind buffers.
TEST_F(RecordFileTest, BufferedWorkMatchesUnbufferedModel) {
  constexpr int kRecords = 4000;
  std::vector<Record> model(kRecords);
  RecordFile f;
  f.Assign(dir / "BIG.DAT");
  f.Rewrite(kSize);
  for (int i = 0; i < kRecords; ++i) {
    // Byte b of record i is i * 7 + b modulo 256, so record 1 starts 7, 8, 9 and a read that is
    // off by one record or by one byte does not match.
    for (std::size_t b = 0; b < kSize; ++b) model[i][b] = static_cast<std::uint8_t>(i * 7 + b);
    f.Write(model[i]);
  }
  // The fixed seed repeats the same steps on every run, so a reported step number can be reached
  // again.
  std::mt19937 rng(20261223);
  Record r;
  for (int step = 0; step < 20000; ++step) {
    int at = static_cast<int>(rng() % kRecords);
    switch (rng() % 4) {
      case 0:  // read in place
        f.Seek(at);
        f.Read(r);
        ASSERT_EQ(r, model[at]) << "step " << step;
        break;
      case 1:  // update in place, the users list's pattern
        f.Seek(at);
        f.Read(r);
        // Flipping all the bits guarantees that the record changes, so a lost update cannot go
        // unnoticed.
        r[0] ^= 0xFF;
        // The read moved the position on by one; without this seek the write would land on the
        // next record.
        f.Seek(at);
        f.Write(r);
        model[at] = r;
        break;
      case 2:  // a short sequential run
        f.Seek(at);
        // A run near the end is shortened: starting at 3980 it reads 20 records, not 50.
        for (int k = at; k < std::min(at + 50, kRecords); ++k) {
          f.Read(r);
          ASSERT_EQ(r, model[k]) << "step " << step;
        }
        break;
      default:  // a block write
        r.fill(static_cast<std::uint8_t>(step));
        f.Seek(at);
        f.Write(r);
        model[at] = r;
        break;
    }
  }
  f.Close();
  // The steps compared only what the object returned; this compares what reached the disk after
  // Close.
  std::string bytes = ReadBytes(dir / "BIG.DAT");
  ASSERT_EQ(bytes.size(), kRecords * kSize);
  for (int i = 0; i < kRecords; ++i) {
    ASSERT_EQ(0, std::memcmp(bytes.data() + i * kSize, model[i].data(), kSize)) << "record " << i;
  }
}

TEST_F(RecordFileTest, BlocksOfBytesForRecordSizeOne) {
  RecordFile f;
  f.Assign(dir / "USERS.TVO");
  f.Rewrite(1);
  std::vector<std::uint8_t> out = {1, 2, 3, 4, 5, 6, 7};
  f.WriteBlock(out);
  f.Close();
  ASSERT_TRUE(f.Reset(1));
  std::vector<std::uint8_t> in(4);
  f.ReadBlock(in);
  EXPECT_EQ(in, (std::vector<std::uint8_t>{1, 2, 3, 4}));
  // Three of the seven bytes are left, and a block of four is an error, not a short read.
  EXPECT_EQ(ErrorOf([&] { f.ReadBlock(in); }), kDiskReadError);
}

TEST_F(RecordFileTest, SeamFailsTheChosenOperationOnly) {
  RecordFile f;
  f.Assign(dir / "SEAM.DAT");
  FailFileOperationAfter(3, kDiskWriteError);
  f.Rewrite(kSize);                                                  // 1
  f.Write(Filled(1));                                                // 2
  EXPECT_EQ(ErrorOf([&] { f.Write(Filled(2)); }), kDiskWriteError);  // 3
  f.Write(Filled(3));  // the seam has fired and is clear again
  f.Close();
  std::string bytes = ReadBytes(dir / "SEAM.DAT");
  // The third record follows the first directly, so the failed write neither stored anything nor
  // moved the position.
  EXPECT_EQ(bytes, std::string(kSize, '\1') + std::string(kSize, '\3'));
}

TEST_F(RecordFileTest, WritesBeforeAFailureReachTheFile) {
  {
    RecordFile f;
    f.Assign(dir / "CRASH.DAT");
    // Rewrite is operation 1 and the first two writes are 2 and 3, so the write of the third
    // record fails and two records remain.
    FailFileOperationAfter(4, kDiskWriteError);
    EXPECT_EQ(ErrorOf([&] {
                f.Rewrite(kSize);
                for (int i = 0; i < 10; ++i) f.Write(Filled(static_cast<std::uint8_t>(i)));
              }),
              kDiskWriteError);
  }
  // Close is never called: the two buffered records reach the file when the object is destroyed at
  // the end of the block above, which is why the bytes are read only here.
  EXPECT_EQ(ReadBytes(dir / "CRASH.DAT").size(), 2 * kSize);
}

class ReplaceFileTest : public RecordFileTest {
 protected:
  // Old and new differ in both length and content, so a mixture of the two equals neither. Tests
  // that loop call this again because a round may have consumed the temporary file or changed the
  // target.
  void Prepare() {
    WriteBytes(dir / "USERS.TDB", std::string(3 * kSize, 'o'));
    WriteBytes(dir / "USERS.TMP", std::string(5 * kSize, 'n'));
  }
};

TEST_F(ReplaceFileTest, TargetTakesTheNewDataAndTempIsGone) {
  Prepare();
  ReplaceFile(dir / "USERS.TMP", dir / "USERS.TDB");
  EXPECT_EQ(ReadBytes(dir / "USERS.TDB"), std::string(5 * kSize, 'n'));
  EXPECT_FALSE(std::filesystem::exists(dir / "USERS.TMP"));
}

TEST_F(ReplaceFileTest, AnInterruptionLeavesOldOrNewWhole) {
  // Where the failure falls decides which version is found: before the rename it is the old one,
  // after it the new one. Both are accepted here, but nothing in between.
  for (long n = 1; n <= 4; ++n) {
    Prepare();
    FailFileOperationAfter(n, kDiskWriteError);
    EXPECT_EQ(ErrorOf([&] { ReplaceFile(dir / "USERS.TMP", dir / "USERS.TDB"); }), kDiskWriteError)
        << "operation " << n;
    std::string now = ReadBytes(dir / "USERS.TDB");
    EXPECT_TRUE(now == std::string(3 * kSize, 'o') || now == std::string(5 * kSize, 'n'))
        << "operation " << n;
  }
  FailFileOperationAfter(0);
  Prepare();
  // A missing source has to be noticed before the target is touched.
  EXPECT_EQ(ErrorOf([&] { ReplaceFile(dir / "NONE.TMP", dir / "USERS.TDB"); }), kFileNotFound);
  EXPECT_EQ(ReadBytes(dir / "USERS.TDB"), std::string(3 * kSize, 'o'));
}

struct Attributes {
  unsigned mode;
  uid_t owner;
  gid_t group;
};

Attributes AttributesOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  // The mask 07777 keeps the set-user-ID, set-group-ID and sticky bits along with the permissions,
  // so a change in those shows up too.
  return {unsigned(st.st_mode & 07777), st.st_uid, st.st_gid};
}

// Who may read the database is the administrator's choice; a rewrite of it
// keeps that choice.
TEST_F(ReplaceFileTest, TheNewFileKeepsTheModeOwnerAndGroupOfTheOld) {
  // Giving a file to another owner generally needs root. For other users the comparison still
  // runs, but with the owner and group the file was created with.
  const bool root = geteuid() == 0;
  for (unsigned mode : {0600u, 0640u, 0664u, 0444u}) {
    Prepare();
    chmod((dir / "USERS.TDB").c_str(), mode);
    if (root) {
      ASSERT_EQ(chown((dir / "USERS.TDB").c_str(), 4321, 4322), 0);
    }
    // Read back after chmod and chown, so the comparison is with what the file system actually
    // stored.
    const Attributes old = AttributesOf(dir / "USERS.TDB");
    ReplaceFile(dir / "USERS.TMP", dir / "USERS.TDB");
    const Attributes now = AttributesOf(dir / "USERS.TDB");
    EXPECT_EQ(now.mode, mode);
    EXPECT_EQ(now.owner, old.owner) << "mode " << std::oct << mode;
    EXPECT_EQ(now.group, old.group) << "mode " << std::oct << mode;
    EXPECT_EQ(ReadBytes(dir / "USERS.TDB"), std::string(5 * kSize, 'n'));
  }
}

TEST_F(ReplaceFileTest, AFileWithoutAPredecessorGetsTheUsualModeOfANewFile) {
  // With this mask a new file asked for with 0666 gets 0640. The temporary file is set to 0600
  // first, which shows that its own mode is not simply carried over.
  const mode_t previous = umask(027);
  WriteBytes(dir / "USERS.TMP", "x");
  chmod((dir / "USERS.TMP").c_str(), 0600);
  ReplaceFile(dir / "USERS.TMP", dir / "USERS.TVO");
  // The mask belongs to the whole process, so it is restored before the check.
  umask(previous);
  EXPECT_EQ(AttributesOf(dir / "USERS.TVO").mode, 0640u);
}

TEST_F(ReplaceFileTest, AFailedReplacementLeavesNoTemporaryFile) {
  for (long n = 1; n <= 3; ++n) {  // the operations before the rename
    Prepare();
    FailFileOperationAfter(n, kDiskWriteError);
    EXPECT_EQ(ErrorOf([&] { ReplaceFile(dir / "USERS.TMP", dir / "USERS.TDB"); }), kDiskWriteError);
    EXPECT_FALSE(std::filesystem::exists(dir / "USERS.TMP")) << "operation " << n;
    // Stopped before the rename, the target must still be the old file; unlike the interruption
    // test, this one does not accept the new data.
    EXPECT_EQ(ReadBytes(dir / "USERS.TDB"), std::string(3 * kSize, 'o'));
  }
  FailFileOperationAfter(0);
  Prepare();
  std::filesystem::create_directory(dir / "TAKEN");  // cannot be renamed over
  std::filesystem::create_directory(dir / "TAKEN/x");
  // Any error number will do; what counts is that the failure is reported and the temporary file
  // removed.
  EXPECT_NE(ErrorOf([&] { ReplaceFile(dir / "USERS.TMP", dir / "TAKEN"); }), 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "USERS.TMP"));
}

TEST_F(ReplaceFileTest, AReplacementIsPrivateUntilCommittedAndGoneUnlessCommitted) {
  Prepare();
  chmod((dir / "USERS.TDB").c_str(), 0644);
  {
    // This replacement is never committed: leaving the block destroys it, and that alone must
    // remove its file and leave the target as it was.
    FileReplacement r(dir / "FRESH.TMP", dir / "USERS.TDB", kSize);
    r.File().Write(Filled(7));
    // The target is 0644, but while the new data is being written only its owner may read it.
    EXPECT_EQ(AttributesOf(dir / "FRESH.TMP").mode, 0600u);
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "FRESH.TMP"));
  EXPECT_EQ(ReadBytes(dir / "USERS.TDB"), std::string(3 * kSize, 'o'));

  for (long n = 1; n <= 4; ++n) {  // sync and close, then the replacement
    {
      // No Prepare is needed between rounds: each failed commit has to leave the old target in
      // place and the temporary name free for the next one.
      FileReplacement r(dir / "FRESH.TMP", dir / "USERS.TDB", kSize);
      r.File().Write(Filled(7));
      // Set after the record is written, so operation 1 is the first one Commit performs.
      FailFileOperationAfter(n, kDiskWriteError);
      EXPECT_EQ(ErrorOf([&] { r.Commit(); }), kDiskWriteError) << "operation " << n;
      FailFileOperationAfter(0);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "FRESH.TMP")) << "operation " << n;
    EXPECT_EQ(ReadBytes(dir / "USERS.TDB"), std::string(3 * kSize, 'o')) << "operation " << n;
  }

  {
    FileReplacement r(dir / "FRESH.TMP", dir / "USERS.TDB", kSize);
    r.File().Write(Filled(7));
    r.Commit();
  }
  EXPECT_EQ(ReadBytes(dir / "USERS.TDB"), std::string(kSize, 7));
  // Committing gives the new file the mode of the target it replaces, not the 0600 it was written
  // with.
  EXPECT_EQ(AttributesOf(dir / "USERS.TDB").mode, 0644u);
}

// The replacement made from a file goes in only over that same file: not
// over one another program moved into its place, nor over it once another
// program has written to it. Its own identity, taken after its own last
// write, lets it through.
TEST_F(ReplaceFileTest, CommitOverReplacesOnlyTheFileItWasMadeFrom) {
  struct Case {
    const char* what;
    // Runs between taking the original's identity and CommitOver, in the place of another program
    // working at the same time.
    std::function<void(const std::string&)> meanwhile;
    bool replaced;
  };
  const Case cases[] = {
      {"nothing happened", [](const std::string&) {}, true},
      {"another file moved into its place",
       [&](const std::string& target) {
         // The intruding file is as long as the original, so the size alone cannot tell them
         // apart.
         WriteBytes(dir / "USERS.NEW", std::string(3 * kSize, 'i'));
         std::filesystem::rename(dir / "USERS.NEW", target);
       },
       false},
      {"written to by another program",
       [](const std::string& target) {
         RecordFile other;
         other.Assign(target);
         ASSERT_TRUE(other.Reset(kSize));
         other.Seek(other.FileSize());
         other.Write(Filled(9));
       },
       false},
      {"changed in place, size kept",
       [](const std::string& target) {
         // The first entry leaves the access time alone and the second sets the modification time
         // to 1000 seconds after the epoch. Inode and size stay the same, so only the times can
         // give the change away.
         const timespec times[2] = {{0, UTIME_OMIT}, {1000, 0}};
         ASSERT_EQ(utimensat(AT_FDCWD, target.c_str(), times, 0), 0);
       },
       false},
      {"removed", [](const std::string& target) { std::filesystem::remove(target); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Prepare();
    const std::string target = dir / "USERS.TDB";
    RecordFile original;
    original.Assign(target);
    ASSERT_TRUE(original.Reset(kSize));
    original.Seek(1);
    original.Write(Filled(1));  // its own write comes before the identity
    const FileIdentity identity = original.Identity();
    original.Close();
    const bool existed = std::filesystem::exists(target);
    c.meanwhile(target);
    // Empty stands for a target that is gone; the last branch below then checks that CommitOver
    // did not create it again.
    const std::string before = existed && std::filesystem::exists(target) ? ReadBytes(target) : "";
    FileReplacement r(dir / "FRESH.TMP", target, kSize);
    r.File().Write(Filled(7));
    // A target that no longer matches is an ordinary outcome, returned as false and not thrown.
    EXPECT_EQ(r.CommitOver(identity), c.replaced);
    // The replacement object is still alive here, so CommitOver itself must have removed or
    // renamed the temporary file, even when it refused.
    EXPECT_FALSE(std::filesystem::exists(dir / "FRESH.TMP"));
    if (c.replaced) {
      EXPECT_EQ(ReadBytes(target), std::string(kSize, 7));
    } else if (!before.empty()) {
      EXPECT_EQ(ReadBytes(target), before);
    } else {
      EXPECT_FALSE(std::filesystem::exists(target));
    }
  }
}

// A file's identity follows its own writes and nothing else's view of it.
TEST_F(RecordFileTest, IdentityIsTheSameForTheFileAndChangesWithItsSize) {
  WriteBytes(dir / "A.DAT", std::string(2 * kSize, 'a'));
  RecordFile a, b;
  a.Assign(dir / "A.DAT");
  b.Assign(dir / "A.DAT");
  ASSERT_TRUE(a.Reset(kSize));
  ASSERT_TRUE(b.Reset(kSize, FileAccess::kReadOnly));
  EXPECT_EQ(a.Identity(), b.Identity());
  const FileIdentity before = a.Identity();
  a.Seek(2);
  a.Write(Filled(3));  // buffered, yet counted
  const FileIdentity after = a.Identity();
  // The size in an identity is in bytes, 153 here, while FileSize counts records.
  EXPECT_EQ(after.size, 3 * static_cast<std::int64_t>(kSize));
  EXPECT_EQ(after.inode, before.inode);
  EXPECT_NE(after, before);
  // The second object was opened before the write, so its identity has to be taken from the file
  // as it is now, and the buffered record must have reached the file by then.
  EXPECT_EQ(b.Identity(), after);
}

}  // namespace
}  // namespace platform
