// Databases of more records than one block of the manager's reads, and the
// compile's user packets against the plain packets: the bulk paths must give
// exactly what the record-by-record ones give.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "formats/compiled_file.h"
#include "kit/keys.h"
#include "kit/scrambler.h"
#include "manager/compile_database.h"
#include "manager/manager_state.h"
#include "manager/user_database.h"
#include "manager_fixture.h"
#include "platform/console.h"
#include "platform/record_file.h"
#include "platform/system.h"
#include "test-support/compiled_packets.h"

namespace manager {

using formats::FixedPart;
using formats::kCompiledFileName;
using formats::kFixedPartSize;
using formats::kMaxNameLength;
using formats::kMaxUserPacketSize;
using formats::kUserDatabaseName;
using formats::PacketReader;
using formats::PutUserPacket;
using formats::UserRecord;

namespace {

using testing::MakeDatabase;
using testing::NewUser;
using testing::ReadBytes;
using testing::RecordBytes;
using testing::StoredNames;
using testing::StoredUser;

using Names = std::vector<std::string>;

// More than two blocks of the manager's reads (4096 records each).
constexpr int kUsers = 10000;

std::string UserName(int n) {
  char name[16];
  (void)std::snprintf(name, sizeof name, "User %05d", n);
  return name;
}

std::vector<UserRecord> ManyUsers() {
  std::vector<UserRecord> users;
  users.reserve(kUsers);
  for (int n = 0; n < kUsers; ++n) {
    users.push_back(StoredUser(UserName(n), 1000000 + n * 7, static_cast<std::uint16_t>(n * 13),
                               static_cast<std::uint8_t>(n % 7), 25110 + n));
  }
  return users;
}

Names ManyNames() {
  Names names;
  for (int n = 0; n < kUsers; ++n) names.push_back(UserName(n));
  return names;
}

// Digits in a fixed order, so that two writers given the same draws agree.
class SequenceRandom : public platform::RandomSource {
 public:
  void Seed(std::uint64_t) override {}
  std::uint32_t Below(std::uint32_t bound) override { return next++ % bound; }
  std::uint32_t next = 0;
};

// Digits that look drawn at random but come the same on every run, so that a
// compile that took them out of order would not give the same bytes.
class SeededRandom : public platform::RandomSource {
 public:
  void Seed(std::uint64_t seed) override { state_ = seed; }
  std::uint32_t Below(std::uint32_t bound) override {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(state_ >> 33) % bound;
  }

 private:
  std::uint64_t state_ = 0;
};

// Several of the compile's blocks (16384 records) and a part block, with
// names of every length the file holds.
std::vector<UserRecord> CompileSizedDatabase() {
  std::vector<UserRecord> users;
  for (int n = 0; n < 3 * 16384 + 77; ++n) {
    std::string name = UserName(n) + std::string(static_cast<std::size_t>(n % 26), 'x');
    users.push_back(StoredUser(name, 1000000 + n, static_cast<std::uint16_t>(n), n % 5, 25110 + n));
  }
  return users;
}

class LargeDatabaseTest : public testing::ManagerTest {
 protected:
  void TearDown() override {
    platform::SetRandomSource(nullptr);
    testing::ManagerTest::TearDown();
  }
};

TEST_F(LargeDatabaseTest, InsertFindsItsPlaceInEveryBlock) {
  struct Case {
    std::string name;
    int before;  // index of the record the new one goes in front of
  };
  const Case cases[] = {
      {"Aaron", 0},
      {UserName(4094) + "a", 4095},  // in front of the last record of a block
      {UserName(4095) + "a", 4096},  // in front of the first record of the next
      {UserName(8191) + "a", 8192},
      {"user 09999a", kUsers},
  };
  const auto users = ManyUsers();
  for (const Case& c : cases) {
    MakeDatabase(users);
    ASSERT_TRUE(InsertUser(NewUser(c.name, 1555555)));
    Names expected = ManyNames();
    expected.insert(expected.begin() + c.before, c.name);
    EXPECT_EQ(StoredNames(), expected) << c.name;
    std::vector<UserRecord> records = users;
    records.insert(records.begin() + c.before, StoredUser(c.name, 1555555));
    EXPECT_EQ(ReadBytes(kUserDatabaseName), RecordBytes(records)) << c.name;
  }
}

TEST_F(LargeDatabaseTest, ADuplicateInALaterBlockLeavesTheFileAlone) {
  platform::ScriptedConsole console;
  MakeDatabase(ManyUsers());
  const auto before = ReadBytes(kUserDatabaseName);
  console.Key(platform::key::kEnter);
  EXPECT_FALSE(InsertUser(NewUser("USER 09000")));
  EXPECT_EQ(ReadBytes(kUserDatabaseName), before);
  EXPECT_FALSE(testing::Exists(kInsertTempName));
}

TEST_F(LargeDatabaseTest, DeleteTakesMarkedRecordsOnBothSidesOfABlockEdge) {
  MakeDatabase(ManyUsers());
  MarkedSet marked{0, 4095, 4096, 4097, 9999, 12000};
  DeleteMarkedUsers(marked);
  Names expected;
  for (int n = 0; n < kUsers; ++n) {
    if (n != 0 && n != 4095 && n != 4096 && n != 4097 && n != 9999) expected.push_back(UserName(n));
  }
  EXPECT_EQ(StoredNames(), expected);
  EXPECT_EQ(marked, (MarkedSet{12000}));
}

// A user packet put together the plain way, the key digit drawn by
// ScrambleText.
std::vector<std::uint8_t> PlainPacket(const UserRecord& r) {
  return testsupport::PacketBytes(
      {kit::ScrambleText(r.Name())},
      testsupport::UserFixedPart(static_cast<std::uint32_t>(r.StoredKey()), r.Security(),
                                 r.SubDate(), r.Attribute()));
}

std::vector<std::uint8_t> PlainPackets(const std::vector<UserRecord>& records) {
  std::vector<std::uint8_t> bytes;
  for (const UserRecord& r : records) {
    const std::vector<std::uint8_t> packet = PlainPacket(r);
    bytes.insert(bytes.end(), packet.begin(), packet.end());
  }
  return bytes;
}

// The packets as the compile packs them, each key digit drawn in turn.
std::vector<std::uint8_t> PackedPackets(const std::vector<UserRecord>& records) {
  std::vector<std::uint8_t> bytes(records.size() * kMaxUserPacketSize);
  std::size_t at = 0;
  for (const UserRecord& r : records) {
    at += PutUserPacket(UserRecord::RecordSpan(r.bytes()), kit::DrawScramblerKey(),
                        std::span<std::uint8_t>(bytes).subspan(at));
  }
  bytes.resize(at);
  return bytes;
}

TEST_F(LargeDatabaseTest, PackedUserPacketsAreTheBytesOfThePlainOnes) {
  std::vector<UserRecord> records = ManyUsers();
  records.insert(records.end(), records.begin(), records.end());
  // Every name length, and a damaged length byte that reads as 35.
  for (std::size_t length = 0; length <= kMaxNameLength; ++length)
    records.push_back(StoredUser(std::string(length, static_cast<char>('a' + length % 26)), 2345678,
                                 65535, 255, -1));
  UserRecord damaged = StoredUser("Damaged");
  damaged.bytes()[0] = 200;
  records.push_back(damaged);

  SequenceRandom random;
  platform::SetRandomSource(&random);
  const auto plain = PlainPackets(records);
  random.next = 0;
  const auto written = PackedPackets(records);
  EXPECT_GT(written.size(), 256u * 1024);
  EXPECT_EQ(written, plain);
}

TEST_F(LargeDatabaseTest, CompileCarriesEveryUserInOrder) {
  const auto users = ManyUsers();
  MakeDatabase(users);
  CompileDatabase(false);
  platform::RecordFile file;
  file.Assign(kCompiledFileName);
  ASSERT_TRUE(file.Reset(1));
  PacketReader packets(file);
  for (int i = 0; i < 3; ++i) packets.Next(0, {});
  FixedPart fixed;
  for (const UserRecord& user : users) {
    packets.Next(kFixedPartSize, fixed.bytes());
    ASSERT_EQ(kit::UnscrambleText(packets.Text(1)), user.Name());
    ASSERT_EQ(fixed.DecodedKey(), user.DecodedKey()) << user.Name();
    ASSERT_EQ(fixed.Security(), user.Security()) << user.Name();
    ASSERT_EQ(fixed.SubDate(), user.SubDate()) << user.Name();
    ASSERT_EQ(fixed.Attribute(), user.Attribute()) << user.Name();
  }
  EXPECT_TRUE(packets.Eof());
}

// The compile packs on a helper thread while it writes; the file must be the
// one of plain packets written one after the other, each key digit drawn as
// its packet is made.
TEST_F(LargeDatabaseTest, CompileWritesTheBytesOfOneWriterDrawingInOrder) {
  const auto users = CompileSizedDatabase();
  MakeDatabase(users);
  SeededRandom random;
  platform::SetRandomSource(&random);
  random.Seed(20261223);
  CompileDatabase(false);
  const std::uint32_t nextAfterCompile = random.Below(1u << 30);
  const auto compiled = ReadBytes(kCompiledFileName);

  random.Seed(20261223);
  std::vector<std::uint8_t> one;
  for (const std::string& text :
       {kit::ProductTag,
        kit::ScrambleText(kit::SwapDateOrder(kit::UnscrambleText(Build.buildDate))),
        std::to_string(users.size())}) {
    const std::vector<std::uint8_t> packet = testsupport::PacketBytes({text});
    one.insert(one.end(), packet.begin(), packet.end());
  }
  const std::vector<std::uint8_t> userPackets = PlainPackets(users);
  one.insert(one.end(), userPackets.begin(), userPackets.end());
  EXPECT_EQ(random.Below(1u << 30), nextAfterCompile);  // as many draws, no more
  ASSERT_EQ(compiled.size(), one.size());
  EXPECT_TRUE(compiled == one);  // a million-byte diff would say nothing more
}

// A failing read (on the helper) or write (here) at any point of a compile of
// several blocks is reported as the run-time error it is, and USERS.TVO is
// the older file or the whole new one.
TEST_F(LargeDatabaseTest, CompileFailingAnywhereLeavesTheOldOrTheWholeNewFile) {
  MakeDatabase({StoredUser("Ann")});
  CompileDatabase(false);
  const auto old = ReadBytes(kCompiledFileName);
  const auto users = CompileSizedDatabase();
  MakeDatabase(users);
  bool completed = false, readFailed = false;
  for (long n = 1; !completed && n < 1000; ++n) {
    platform::FailFileOperationAfter(n);
    try {
      CompileDatabase(false);
      completed = true;
    } catch (const platform::IoError& e) {
      readFailed = readFailed || e.File().find(kUserDatabaseName) != std::string::npos;
    }
    platform::FailFileOperationAfter(0);
    const auto now = ReadBytes(kCompiledFileName);
    if (now != old) {
      platform::RecordFile compiled;
      compiled.Assign(kCompiledFileName);
      ASSERT_TRUE(compiled.Reset(1));
      PacketReader packets(compiled);
      for (int i = 0; i < 3; ++i) packets.Next(0, {});
      FixedPart fixed;
      for (const UserRecord& user : users) {
        packets.Next(kFixedPartSize, fixed.bytes());
        ASSERT_EQ(kit::UnscrambleText(packets.Text(1)), user.Name()) << "failing operation " << n;
      }
      EXPECT_TRUE(packets.Eof()) << "failing operation " << n;
    }
  }
  EXPECT_TRUE(completed);
  EXPECT_TRUE(readFailed);
}

}  // namespace
}  // namespace manager
