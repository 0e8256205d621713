/*
 * Runs UserFiles on small ProBoard files in a temporary directory and checks what reaches the
 * disk, what a read past the end throws and what Open does when a file is missing. UserFiles
 * numbers records from 1, while the vectors read back count from 0, so record k holds "Caller k-1"
 * and is found at index k - 1.
 */
#include "converter/user_files.h"

#include <gtest/gtest.h>

#include "platform/io_error.h"
#include "site_fixture.h"

namespace converter::testing {

using formats::BbsUser;
using formats::PbUser;

namespace {

std::vector<SiteUser> Callers(int n) {
  std::vector<SiteUser> users;
  users.reserve(std::size_t(n));
  for (int i = 0; i < n; ++i) users.push_back(MakeSiteUser("Caller " + std::to_string(i), 10));
  return users;
}

// Rewritten records are held back only as long as the run stays in their
// part of the file; closing writes every one of them.
TEST(UserFiles, RewritesReachTheFilesAcrossWindowsAndAtClose) {
  TempDir dir;
  WriteProBoardFiles(dir.path(), Callers(200));
  {
    UserFiles files;
    ASSERT_TRUE(files.Open(dir.path().string(), dir / "PBTAVO.JNL"));
    // The order jumps forward and back, and takes in the first and the last record, so a held
    // rewrite must survive both a move to another part of the file and a later return near it.
    for (std::int32_t k : {3, 70, 5, 200, 1}) {
      BbsUser bbs;
      PbUser pb;
      files.ReadUser(k, bbs, pb);
      EXPECT_EQ(bbs.Name(), "Caller " + std::to_string(k - 1));
      bbs.SetSecurity(std::uint16_t(1000 + k));
      pb.SetPassword("P" + std::to_string(k));
      files.WriteBbsUser(k, bbs);
      files.WritePbUser(k, pb);
    }
    files.AppendUser(MakeSiteUser("Newcomer", 9).bbs, MakeSiteUser("Newcomer", 9).pb, {});
    // Rewrites may still be held in memory until here, so the files are read back only after this
    // call.
    files.Close();
  }
  std::vector<BbsUser> bbs = ReadBbsUsers(dir.path());
  std::vector<PbUser> pb = ReadPbUsers(dir.path());
  ASSERT_EQ(bbs.size(), 201u);
  for (int k = 1; k <= 200; ++k) {
    bool changed = k == 1 || k == 3 || k == 5 || k == 70 || k == 200;
    SiteUser original = MakeSiteUser("Caller " + std::to_string(k - 1), 10);
    if (!changed) {
      // Whole records are compared, so a rewrite that spilled into a neighbour would show.
      EXPECT_EQ(bbs[k - 1].bytes, original.bbs.bytes) << k;
      EXPECT_EQ(pb[k - 1].bytes, original.pb.bytes) << k;
      continue;
    }
    EXPECT_EQ(bbs[k - 1].Security(), 1000 + k);
    EXPECT_EQ(pb[k - 1].Password(), "P" + std::to_string(k));
  }
  EXPECT_EQ(bbs[200].Name(), "Newcomer");
  // Whatever the record brought, it points at its own extension record.
  EXPECT_EQ(bbs[200].XIrecord(), 200u);
}

TEST(UserFiles, RecordBeyondTheEndIsReadError100) {
  TempDir dir;
  WriteProBoardFiles(dir.path(), Callers(3));
  UserFiles files;
  ASSERT_TRUE(files.Open(dir.path().string(), dir / "PBTAVO.JNL"));
  BbsUser bbs;
  // Record 4 is the first one past the end, 100 lies far beyond it.
  for (std::int32_t k : {4, 100}) {
    try {
      files.ReadBbsUser(k, bbs);
      ADD_FAILURE() << "record " << k << " read";
    } catch (const platform::IoError& e) {
      EXPECT_EQ(e.Code(), 100);
    }
  }
  // A failed read must leave the object usable: the last real record can still be read.
  files.ReadBbsUser(3, bbs);
  EXPECT_EQ(bbs.Name(), "Caller 2");
}

TEST(UserFiles, OpenJudgesAllFiveAndCreatesNone) {
  TempDir dir;
  WriteProBoardFiles(dir.path(), Callers(1));
  // The other four files are present, so Open has to notice a single missing one.
  fs::remove(dir.path() / "LASTREAD.BBS");
  UserFiles files;
  EXPECT_FALSE(files.Open(dir.path().string(), dir / "PBTAVO.JNL"));
  EXPECT_FALSE(fs::exists(dir.path() / "LASTREAD.BBS"));
}

}  // namespace
}  // namespace converter::testing
