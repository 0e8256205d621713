// A base whose index entries do not name their records is refused before
// anything is written - a user would be converted into another user's
// record - and pbtavo --rebuild-index mends it, whole or not at all.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "converter/index_rebuild.h"
#include "kit/text_dates.h"
#include "platform/record_file.h"
#include "site_run.h"

namespace converter::testing {

using formats::BbsCrc;
using formats::BbsIndexEntry;

namespace {

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::string WithoutBlanks(std::string text) {
  std::erase_if(text, [](char c) { return c == ' ' || c == '\n'; });
  return text;
}

std::vector<std::uint8_t> Bytes(const std::vector<BbsIndexEntry>& entries) {
  std::vector<std::uint8_t> bytes;
  for (const BbsIndexEntry& e : entries) bytes.insert(bytes.end(), e.bytes.begin(), e.bytes.end());
  return bytes;
}

BbsIndexEntry EntryOf(const std::string& name, const std::string& alias) {
  BbsIndexEntry e;
  e.SetNameCrc(BbsCrc(kit::UpperText(name)));
  e.SetAliasCrc(alias.empty() ? 0 : BbsCrc(kit::UpperText(alias)));
  return e;
}

struct DamagedIndex {
  const char* name;
  std::function<void(std::vector<BbsIndexEntry>&)> damage;
  const char* refusal;  // the line of the refused run; the rebuild's follows
  const char* rebuilt;
};

void PrintTo(const DamagedIndex& d, std::ostream* out) {
  *out << d.name;
}

class IndexCheck : public ::testing::TestWithParam<DamagedIndex>, public SiteRun {};

TEST_P(IndexCheck, IsRefusedUntouchedAndTheRebuiltIndexIsAccepted) {
  Build(3, 9);
  const std::vector<std::uint8_t> sound = ReadBytes(Users() / "USERSIDX.BBS");
  std::vector<BbsIndexEntry> entries = ReadIndex(Users());
  GetParam().damage(entries);
  WriteBytes(Users() / "USERSIDX.BBS", Bytes(entries));
  const auto before = ProBoardFileBytes(Users());

  SiteRunResult r = Pbtavo();
  EXPECT_EQ(r.code, 1) << r.out << r.err;
  EXPECT_TRUE(Contains(WithoutBlanks(r.out), WithoutBlanks(GetParam().refusal))) << r.out;
  EXPECT_TRUE(r.err.empty()) << r.err;
  EXPECT_EQ(ProBoardFileBytes(Users()), before);
  EXPECT_FALSE(fs::exists(Work() / "PBTAVO.LOG"));

  r = Pbtavo("--rebuild-index");
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_TRUE(Contains(WithoutBlanks(r.out),
                       WithoutBlanks((Users() / "USERSIDX.BBS").string() +
                                     " rebuilt from USERS.BBS: " + GetParam().rebuilt)))
      << r.out;
  EXPECT_EQ(ReadBytes(Users() / "USERSIDX.BBS"), sound);
  std::vector<std::vector<std::uint8_t>> after = ProBoardFileBytes(Users()), was = before;
  after.erase(after.begin() + 2);
  was.erase(was.begin() + 2);
  EXPECT_EQ(after, was) << "only the index is written";
  EXPECT_FALSE(fs::exists(Users() / kIndexTempName));
  EXPECT_FALSE(fs::exists(Work() / "PBTAVO.LOG"));

  r = Pbtavo();
  EXPECT_EQ(r.code, 0) << r.out << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Damage, IndexCheck,
    ::testing::Values(
        DamagedIndex{"OneEntryWrong", [](auto& e) { e[1].SetNameCrc(e[1].NameCrc() ^ 1); },
                     "ERROR: 1 entry of USERSIDX.BBS does not name its user record: rebuild the "
                     "index (pbtavo --rebuild-index) before converting",
                     "3 entries, 1 changed"},
        DamagedIndex{"TwoEntriesSwapped", [](auto& e) { std::swap(e[0], e[2]); },
                     "ERROR: 2 entries of USERSIDX.BBS do not name their user record: rebuild "
                     "the index (pbtavo --rebuild-index) before converting",
                     "3 entries, 2 changed"},
        DamagedIndex{"AnEntryPastTheRecords", [](auto& e) { e.push_back(e[0]); },
                     "USERSIDX.BBS holds 4 records where the other user files hold 3: the user "
                     "base must be repaired (its index rebuilt) before converting\nThe index "
                     "alone is rebuilt from USERS.BBS by pbtavo --rebuild-index",
                     "3 entries, 0 changed, 1 entry beyond the last user removed"},
        DamagedIndex{"AnEntryMissing", [](auto& e) { e.pop_back(); },
                     "USERSIDX.BBS holds 2 records where the other user files hold 3",
                     "3 entries, 1 changed"}),
    [](const ::testing::TestParamInfo<DamagedIndex>& test) {
      return std::string(test.param.name);
    });

// An entry carries the name's checksum and the alias's, or 0 where the
// record has no alias, as the BBS writes it; a sound index is left as it is,
// to the byte and to its date.
TEST(IndexRebuild, EntriesCarryNameAndAliasAndASoundIndexStaysAsItIs) {
  StartKit();
  TempDir dir;
  SiteUser plain = MakeSiteUser("Ann Smith", 10);
  SiteUser aliased = MakeSiteUser("bob jones", 10);
  aliased.bbs.SetAlias("The Bobster");
  SiteUser nameless = MakeSiteUser("Carl Alias-less", 10);
  nameless.bbs.SetAlias("");
  WriteProBoardFiles(dir.path(), {plain, aliased, nameless});
  WriteBytes(dir.path() / "USERSIDX.BBS", {});

  IndexRebuild result;
  ASSERT_TRUE(RebuildIndex(dir.path().string(), result));
  EXPECT_EQ(result.entries, 3);
  EXPECT_EQ(result.changed, 3);
  const std::vector<std::uint8_t> expected =
      Bytes({EntryOf("Ann Smith", "Ann Smith"), EntryOf("bob jones", "The Bobster"),
             EntryOf("Carl Alias-less", "")});
  EXPECT_EQ(ReadBytes(dir.path() / "USERSIDX.BBS"), expected);

  const auto written = fs::last_write_time(dir.path() / "USERSIDX.BBS");
  ASSERT_TRUE(RebuildIndex(dir.path().string(), result));
  EXPECT_EQ(result.changed, 0);
  EXPECT_EQ(result.dropped, 0);
  EXPECT_EQ(ReadBytes(dir.path() / "USERSIDX.BBS"), expected);
  EXPECT_EQ(fs::last_write_time(dir.path() / "USERSIDX.BBS"), written);
  EXPECT_FALSE(fs::exists(dir.path() / kIndexTempName));
}

// A base as the BBS writes it, users without an alias among the others:
// its index already holds what the rebuild makes, so it keeps its bytes and
// its date.
TEST(IndexRebuild, ABaseTheBbsIndexedIsLeftAsItIs) {
  StartKit();
  TempDir dir;
  std::vector<SiteUser> users;
  for (const char* name : {"Ann Smith", "Bob Jones", "Carl Nobody", "Dora Plain"}) {
    users.push_back(MakeSiteUser(name, 10));
  }
  users[1].bbs.SetAlias("");
  users[3].bbs.SetAlias("");
  users[2].bbs.SetAlias("The Nobody");
  WriteProBoardFiles(dir.path(), users);
  const std::vector<std::uint8_t> before = ReadBytes(dir.path() / "USERSIDX.BBS");
  EXPECT_EQ(ReadIndex(dir.path())[1].AliasCrc(), 0u);
  const auto written = fs::last_write_time(dir.path() / "USERSIDX.BBS");

  IndexRebuild result;
  ASSERT_TRUE(RebuildIndex(dir.path().string(), result));
  EXPECT_EQ(result.entries, 4);
  EXPECT_EQ(result.changed, 0);
  EXPECT_EQ(ReadBytes(dir.path() / "USERSIDX.BBS"), before);
  EXPECT_EQ(fs::last_write_time(dir.path() / "USERSIDX.BBS"), written);
}

// A USERS.BBS of several blocks of records beside an old index that is
// right in places, wrong in others and ends early: every entry is the one
// of its record, every wrong or missing one counted. Among the aliases, ones
// as long as the name that differ from it, or only in case.
TEST(IndexRebuild, EveryEntryOfALargeBaseIsItsRecordsAndEveryWrongOneIsCounted) {
  StartKit();
  TempDir dir;
  std::vector<SiteUser> users;
  std::vector<BbsIndexEntry> expected;
  for (int i = 0; i < 700; ++i) {
    const std::string name = "User Number " + std::to_string(1000 + i);
    std::string alias = name;
    if (i % 5 == 1) alias = "User Nxmber " + std::to_string(1000 + i);
    if (i % 5 == 2) alias = kit::UpperText(name);
    if (i % 5 == 3) alias = "";
    if (i % 5 == 4) alias = "Handle " + std::to_string(i);
    users.push_back(MakeSiteUser(name, 10));
    users.back().bbs.SetAlias(alias);
    expected.push_back(EntryOf(name, alias));
  }
  WriteProBoardFiles(dir.path(), users);
  std::vector<BbsIndexEntry> old(expected.begin(), expected.begin() + 650);
  long wrong = 50;  // the entries missing at the end
  for (std::size_t i = 0; i < old.size(); i += 7) {
    old[i].SetAliasCrc(old[i].AliasCrc() ^ 1);
    ++wrong;
  }
  WriteBytes(dir.path() / "USERSIDX.BBS", Bytes(old));

  IndexRebuild result;
  ASSERT_TRUE(RebuildIndex(dir.path().string(), result));
  EXPECT_EQ(result.entries, 700);
  EXPECT_EQ(result.changed, wrong);
  EXPECT_EQ(result.dropped, 0);
  EXPECT_EQ(ReadBytes(dir.path() / "USERSIDX.BBS"), Bytes(expected));
}

TEST(IndexRebuild, WithoutUsersBbsThereIsNothingToRebuildFrom) {
  TempDir dir;
  IndexRebuild result;
  EXPECT_FALSE(RebuildIndex(dir.path().string(), result));
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// Ended at each of its writes as a power loss would end it: the index is the
// old one or the new one whole, and the next rebuild finishes the work.
TEST(IndexRebuildStop, EndedAtEveryWriteLeavesTheOldOrTheNewIndex) {
  SiteRun site;
  site.Build(700, 3);
  std::vector<BbsIndexEntry> entries = ReadIndex(site.Users());
  std::swap(entries[10], entries[600]);
  WriteBytes(site.Original() / "USERSIDX.BBS", Bytes(entries));
  site.Restore();
  const std::vector<std::uint8_t> damaged = Bytes(entries);
  ASSERT_EQ(site.Pbtavo("--rebuild-index").code, 0);
  const std::vector<std::uint8_t> rebuilt = ReadBytes(site.Users() / "USERSIDX.BBS");
  ASSERT_NE(rebuilt, damaged);

  bool completed = false;
  long endedAt = 0;
  for (long n = 1; !completed && n < 100; ++n) {
    SCOPED_TRACE("ended at write " + std::to_string(n));
    site.Restore();
    SiteRunResult r =
        site.Pbtavo("--rebuild-index", "TAVO_EXIT_AT_WRITE=" + std::to_string(n) + " exec");
    completed = r.code == 0;
    endedAt = n;
    ASSERT_TRUE(completed || r.code == platform::kExitAtWriteStatus) << r.code << r.out << r.err;
    const std::vector<std::uint8_t> now = ReadBytes(site.Users() / "USERSIDX.BBS");
    EXPECT_TRUE(now == damaged || now == rebuilt);
    for (const char* other : {"USERS.BBS", "USERSPB.BBS", "USERSXI.BBS", "LASTREAD.BBS"}) {
      EXPECT_EQ(ReadBytes(site.Users() / other), ReadBytes(site.Original() / other)) << other;
    }
    ASSERT_EQ(site.Pbtavo("--rebuild-index").code, 0);
    EXPECT_EQ(ReadBytes(site.Users() / "USERSIDX.BBS"), rebuilt);
    EXPECT_FALSE(fs::exists(site.Users() / kIndexTempName));
  }
  EXPECT_TRUE(completed);
  EXPECT_GT(endedAt, 3) << "the rebuild was ended before its rename too";
}

}  // namespace
}  // namespace converter::testing
