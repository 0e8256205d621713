/*
 * Checks lookups in an index read from disk, with each test building its own file in a temporary
 * directory. Checksums go through WriteIndex into fixed-size entries, Load reads them back record
 * by record, and the lookups must then return positions counted from 1, or -1 when nothing
 * matches.
 */
#include "converter/name_index.h"

#include <gtest/gtest.h>

#include "kit/text_dates.h"
#include "platform/record_file.h"
#include "site_fixture.h"

namespace converter::testing {

using formats::BbsCrc;
using formats::BbsIndexEntry;
using formats::kBbsIndexEntrySize;

namespace {

void WriteIndex(const std::string& file, const std::vector<std::uint32_t>& crcs) {
  std::vector<std::uint8_t> bytes;
  for (std::uint32_t crc : crcs) {
    BbsIndexEntry e;
    e.SetNameCrc(crc);
    // The complement always differs from the name checksum, so a lookup that matched aliases would
    // show up.
    e.SetAliasCrc(~crc);
    bytes.insert(bytes.end(), e.bytes.begin(), e.bytes.end());
  }
  WriteBytes(file, bytes);
}

NameIndex Load(const std::string& file, std::vector<std::int64_t>* progress = nullptr) {
  platform::RecordFile f;
  f.Assign(file);
  // EXPECT rather than ASSERT, since ASSERT can't be used in a function that returns a value.
  EXPECT_TRUE(f.Reset(kBbsIndexEntrySize));
  NameIndex index;
  index.Load(f, [&](std::int64_t r) {
    if (progress) progress->push_back(r);
  });
  return index;
}

TEST(NameIndex, FindsByUpperCasedNameAndTheFirstEntryWins) {
  TempDir dir;
  WriteIndex(dir / "IDX", {BbsCrc("ALPHA"), BbsCrc("BETA"), BbsCrc("ALPHA")});
  std::vector<std::int64_t> progress;
  NameIndex index = Load(dir / "IDX", &progress);
  EXPECT_EQ(index.Count(), 3);
  // Progress counts records from 0, while the lookups below count from 1: ALPHA is reported as 0
  // but found as 1.
  EXPECT_EQ(progress, (std::vector<std::int64_t>{0, 1, 2}));
  EXPECT_EQ(index.FindBbsUser("alpha"), 1);
  EXPECT_EQ(index.FindBbsUser("Beta"), 2);
  EXPECT_EQ(index.FindBbsUser("GAMMA"), -1);
  // Only the name checksum counts, never the alias.
  EXPECT_EQ(index.FindCrc(~BbsCrc("BETA")), -1);
}

TEST(NameIndex, EmptyIndexKnowsNobody) {
  TempDir dir;
  WriteIndex(dir / "IDX", {});
  NameIndex index = Load(dir / "IDX");
  EXPECT_EQ(index.Count(), 0);
  EXPECT_EQ(index.FindBbsUser("ANYONE"), -1);
  EXPECT_EQ(NameIndex().FindBbsUser("ANYONE"), -1);
}

// Record numbers are 32-bit: users beyond record 32767 must be found, not
// taken for new ones.
TEST(NameIndex, FindsUsersBeyondSixteenBitRecordNumbers) {
  TempDir dir;
  std::vector<std::uint32_t> crcs;
  for (int i = 1; i <= 70000; ++i) crcs.push_back(BbsCrc("USER " + std::to_string(i)));
  WriteIndex(dir / "IDX", crcs);
  NameIndex index = Load(dir / "IDX");
  EXPECT_EQ(index.Count(), 70000);
  // Both sides of the 16-bit limits: in a signed 16-bit number 32768 would turn negative, 65536
  // would become 0 and 70000 would become 4464.
  for (int i : {1, 32767, 32768, 65536, 70000}) {
    EXPECT_EQ(index.FindBbsUser("user " + std::to_string(i)), i);
  }
}

TEST(NameIndex, ChecksumZeroIsAnOrdinaryChecksum) {
  TempDir dir;
  // Zero sits between two others, so taking it for an empty slot or the end would fail one of the
  // lookups.
  WriteIndex(dir / "IDX", {5, 0, 7});
  NameIndex index = Load(dir / "IDX");
  EXPECT_EQ(index.FindCrc(0), 2);
  EXPECT_EQ(index.FindCrc(7), 3);
}

}  // namespace
}  // namespace converter::testing
