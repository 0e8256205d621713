/*
 * Compiles small user databases and reads the resulting file back, byte by byte or packet by
 * packet, to pin down its layout, its header check and what a refused or failed compile leaves
 * behind. A test fills the open `UserFile` first, runs the compile, which writes into the current
 * directory, and then opens the result as a stream of bytes. Three text packets come first
 * (product tag, build date, user count), then one packet per user that ends in a fixed part. The
 * tests share the globals `UserFile`, `Build` and `kit::EuropeanDates`, so the order in which
 * these are set matters.
 */
#include "formats/compiled_file.h"

#include <gtest/gtest.h>

#include <vector>

#include "kit/keys.h"
#include "kit/text_dates.h"
#include "manager/compile_database.h"
#include "manager/manager_run.h"
#include "manager/manager_state.h"
#include "manager/user_database.h"
#include "manager_fixture.h"
#include "platform/console.h"
#include "platform/io_error.h"
#include "platform/record_file.h"
#include "test-support/compiled_packets.h"

namespace manager {

using formats::CheckCompiledHeader;
using formats::CompiledHeader;
using formats::FixedPart;
using formats::kCompiledFileName;
using formats::kFixedPartSize;
using formats::kMaxUserPacketSize;
using formats::kNormalUpdate;
using formats::kRenewUser;
using formats::PacketReader;
using formats::PacketWriter;
using formats::PutUserPacket;
using formats::UserRecord;

namespace {

using testing::MakeDatabase;
using testing::ReadBytes;
using testing::StoredUser;

// Record size 1 makes every position and size a count of bytes. A file that does not open fails
// the test but is still returned, so the caller runs on.
platform::RecordFile OpenStream(const std::string& name) {
  platform::RecordFile file;
  file.Assign(name);
  EXPECT_TRUE(file.Reset(1));
  return file;
}

// Reads a compiled file through to its end; the number of user packets.
int UsersIn(const std::string& name) {
  platform::RecordFile file = OpenStream(name);
  PacketReader packets(file);
  // The three header packets have no fixed part, hence size 0 and an empty span. They must be read
  // before the user packets, which are told apart only by their place in the file.
  for (int i = 0; i < 3; ++i) packets.Next(0, {});
  int users = 0;
  FixedPart fixed;
  // The count goes up after a packet has been read in full. A file cut inside a packet therefore
  // ends in an `IoError` and not in a smaller number.
  for (; !packets.Eof(); ++users) packets.Next(kFixedPartSize, fixed.bytes());
  return users;
}

class CompiledFileTest : public testing::ManagerTest {
 protected:
  // The header check as a converter of this release runs it.
  CompiledHeader CheckAsConverter(std::string_view tag = kit::ProductTag) {
    // Set before the build info is unpacked, as the menu compile test also does with its own
    // order. The flag is global and stays true after this call, so a test that needs the other
    // order must set it again before it compiles.
    kit::EuropeanDates = true;
    const kit::BuildTexts own = kit::UnpackBuildInfo(kit::BuildInfo());
    // Opened anew for each check, so the header is read from byte 0. The position after the header
    // is lost with this local file; a test that goes on to the users opens its own.
    platform::RecordFile file = OpenStream(kCompiledFileName);
    return CheckCompiledHeader(file, tag, own.buildDate);
  }
};

TEST_F(CompiledFileTest, PacketSizeAndBytesOnDisk) {
  {
    platform::RecordFile file;
    file.Assign("P.BIN");
    file.Rewrite(1);
    PacketWriter writer(file);
    writer.WriteTextPacket("ab");
    writer.WriteTextPacket("");
    writer.Flush();
    file.Close();
  }
  // Each packet is a count of texts, then a length byte and the characters for each text. "ab"
  // gives 1, 2, 'a', 'b'; the empty text still counts as one, with length 0.
  EXPECT_EQ(ReadBytes("P.BIN"), (std::vector<std::uint8_t>{1, 2, 'a', 'b', 1, 0}));

  // Two texts, "ab" and an empty one, then three raw bytes: 1 + 3 + 1 + 3 = 8, the position
  // expected below. Nothing in the packet tells the size of the raw part, so the reader has to be
  // given the right one. Text numbers start at 1, and those outside 1 to 2 read as empty.
  testing::WriteBytes("P.BIN", {2, 2, 'a', 'b', 0, 7, 8, 9});
  platform::RecordFile file = OpenStream("P.BIN");
  PacketReader read(file);
  std::uint8_t back[3] = {};
  read.Next(3, back);
  EXPECT_EQ(read.TextCount(), 2);
  EXPECT_EQ(read.Position(), 8);
  EXPECT_EQ(read.Text(1), "ab");
  EXPECT_EQ(read.Text(2), "");
  EXPECT_EQ(read.Text(3), "");
  EXPECT_EQ(read.Text(0), "");
  EXPECT_EQ(std::vector<std::uint8_t>(back, back + 3), (std::vector<std::uint8_t>{7, 8, 9}));
  EXPECT_TRUE(read.Eof());
}

TEST_F(CompiledFileTest, PacketWithoutTextsReadsAnEmptyFirstText) {
  testing::WriteBytes("P.BIN", {0});
  platform::RecordFile file = OpenStream("P.BIN");
  PacketReader packet(file);
  packet.Next(0, {});
  EXPECT_EQ(packet.TextCount(), 0);
  EXPECT_EQ(packet.Text(1), "");
}

TEST_F(CompiledFileTest, PacketTextsAreCut) {
  {
    platform::RecordFile file;
    file.Assign("P.BIN");
    file.Rewrite(1);
    PacketWriter writer(file);
    writer.WriteTextPacket(std::string(300, 'x'));
    writer.Flush();
    file.Close();
  }
  platform::RecordFile file = OpenStream("P.BIN");
  PacketReader packet(file);
  packet.Next(0, {});
  // 255 is the most a length byte can hold. The end of file right after it shows that the other 45
  // characters were dropped and not written as stray bytes, which would be taken for the next
  // packet.
  EXPECT_EQ(packet.Text(1).size(), 255u);
  EXPECT_TRUE(packet.Eof());
}

// The user packet as the compile packs it.
FixedPart FixedPartOfUserPacket(const UserRecord& stored) {
  std::vector<std::uint8_t> packet(kMaxUserPacketSize);
  const std::size_t size = PutUserPacket(UserRecord::RecordSpan(stored.bytes()), 5, packet);
  FixedPart fixed;
  // The fixed part is the tail of the packet, so it is found by counting back from the returned
  // size, whatever the length of the name before it.
  std::copy_n(packet.begin() + static_cast<std::ptrdiff_t>(size - kFixedPartSize), kFixedPartSize,
              fixed.bytes().begin());
  return fixed;
}

TEST_F(CompiledFileTest, FixedPartCarriesTheStoredKeyAndEncodesTheRest) {
  const UserRecord user = StoredUser("Jon Doe", 1345678, 0xBEEF, kRenewUser, 99915221);
  const FixedPart fixed = FixedPartOfUserPacket(user);
  const auto& b = fixed.bytes();
  // Bytes 44 to 47 of the stored record go into the packet unchanged, as the key is already
  // encoded there. The security that follows is encoded for the packet, low byte first; 0xBEEF,
  // above 32767, also shows that it comes back without a sign.
  EXPECT_EQ(std::vector<std::uint8_t>(b.begin(), b.begin() + 4),
            std::vector<std::uint8_t>(user.bytes().begin() + 44, user.bytes().begin() + 48));
  EXPECT_EQ(b[4] | (b[5] << 8), static_cast<int>(kit::EncodeNumber(0xBEEF, 2)));
  EXPECT_EQ(b[10], kit::EncodeNumber(kRenewUser, 1));
  EXPECT_EQ(fixed.DecodedKey(), 1345678);
  EXPECT_EQ(fixed.Security(), 0xBEEF);
  EXPECT_EQ(fixed.SubDate(), 99915221);
  EXPECT_EQ(fixed.Attribute(), kRenewUser);
}

TEST_F(CompiledFileTest, OneUserGivesFourPacketsAndA22ByteUserPacket) {
  MakeDatabase({StoredUser("Jon Doe!", 1345678, 50, kNormalUpdate, 25110)});
  CompileDatabase(false);
  const auto bytes = ReadBytes(kCompiledFileName);

  platform::RecordFile file = OpenStream(kCompiledFileName);
  PacketReader packets(file);
  packets.Next(0, {});
  EXPECT_EQ(kit::UnscrambleText(packets.Text(1)), kit::UnscrambleText(kit::ProductTag));
  packets.Next(0, {});
  EXPECT_EQ(kit::UnscrambleText(packets.Text(1)),
            kit::SwapDateOrder(kit::UnscrambleText(Build.buildDate)));
  packets.Next(0, {});
  EXPECT_EQ(packets.Text(1), "1");
  // Taken after the three header packets, so that the 22 bytes are those of the user packet alone:
  // count, length, scrambled name and fixed part.
  const std::int64_t userStart = packets.Position();
  FixedPart fixed;
  packets.Next(kFixedPartSize, fixed.bytes());
  EXPECT_TRUE(packets.Eof());
  EXPECT_EQ(bytes.size() - userStart, 22u);
  EXPECT_EQ(packets.Position() - userStart, 22);
  EXPECT_EQ(kit::UnscrambleText(packets.Text(1)), "Jon Doe!");
  EXPECT_EQ(fixed.DecodedKey(), 1345678);
  EXPECT_EQ(fixed.Security(), 50);
  EXPECT_EQ(fixed.SubDate(), 25110);
  EXPECT_EQ(fixed.Attribute(), kNormalUpdate);
  // The compile leaves the database open, one record on, after the last user it read. Code that
  // reads users afterwards must seek first.
  EXPECT_EQ(UserFile.FilePos(), 1);
}

TEST_F(CompiledFileTest, UsersTravelInFileOrderWithTheirSiteTags) {
  MakeDatabase({StoredUser("Ann"), StoredUser("Ann%12%", 2345678), StoredUser("Bob")});
  CompileDatabase(false);
  ASSERT_TRUE(CheckAsConverter().accepted);
  platform::RecordFile file = OpenStream(kCompiledFileName);
  // Run again on this file to move it past the header, since the loop below starts where the check
  // stops. The check before it has also left `kit::EuropeanDates` true for the build date unpacked
  // here.
  ASSERT_TRUE(
      CheckCompiledHeader(file, kit::ProductTag, kit::UnpackBuildInfo(kit::BuildInfo()).buildDate)
          .accepted);
  std::vector<std::string> names;
  FixedPart fixed;
  PacketReader packets(file);
  while (!packets.Eof()) {
    packets.Next(kFixedPartSize, fixed.bytes());
    names.push_back(kit::UnscrambleText(packets.Text(1)));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Ann", "Ann%12%", "Bob"}));
}

TEST_F(CompiledFileTest, TwoCompilesAgreeInContentButNotInBytes) {
  std::vector<UserRecord> users;
  for (char c = 'A'; c <= 'J'; ++c) users.push_back(StoredUser(std::string(1, c) + " User"));
  MakeDatabase(users);
  CompileDatabase(false);
  const auto first = ReadBytes(kCompiledFileName);
  CompileDatabase(false);
  const auto second = ReadBytes(kCompiledFileName);
  // Same users, same size, other bytes: comparing two compiled files byte for byte does not tell
  // whether the users changed.
  EXPECT_EQ(first.size(), second.size());
  EXPECT_NE(first, second);
}

TEST_F(CompiledFileTest, FailedCompileLeavesTheOlderCompiledFileWhole) {
  MakeDatabase({StoredUser("Ann")});
  CompileDatabase(false);
  const auto old = ReadBytes(kCompiledFileName);
  MakeDatabase({StoredUser("Ann"), StoredUser("Bob"), StoredUser("Carl")});
  bool completed = false;
  int failures = 0;
  // Each round lets the failure strike one file operation later, until it lies beyond the
  // compile's last one and the compile completes. The bound of 1000 stops a compile that never
  // gets through.
  for (long n = 1; !completed && n < 1000; ++n) {
    platform::FailFileOperationAfter(n);
    try {
      CompileDatabase(false);
      completed = true;
    } catch (const platform::IoError&) {
      ++failures;
    }
    // Switched off before the file is read back, or the failure could strike the test's own
    // reading.
    platform::FailFileOperationAfter(0);
    // Old, or new and whole (a failure may come after the swap).
    if (!completed && ReadBytes(kCompiledFileName) != old) {
      // The old file held one user, so 3 proves a whole new one. Once a round has put a new file
      // in place, later failing rounds start from that one and must leave it whole too.
      EXPECT_EQ(UsersIn(kCompiledFileName), 3) << "failing operation " << n;
    }
  }
  EXPECT_TRUE(completed);
  // Guards against a loop that proves nothing because the compile completed before enough failures
  // had struck.
  EXPECT_GE(failures, 4);
  EXPECT_EQ(CheckAsConverter().userCount, 3);
}

TEST_F(CompiledFileTest, EmptyDatabaseIsRefusedAndLeavesTheOlderPairAlone) {
  testing::WriteText(kCompiledFileName, "older compile");
  testing::WriteText("USERS.SIG", "older signature");
  MakeDatabase({});
  EXPECT_EQ(CompileDatabase(false), kNoUsersToCompile);
  EXPECT_EQ(
      ReadBytes(kCompiledFileName),
      (std::vector<std::uint8_t>{'o', 'l', 'd', 'e', 'r', ' ', 'c', 'o', 'm', 'p', 'i', 'l', 'e'}));
  EXPECT_EQ(ReadBytes("USERS.SIG").size(), std::string("older signature").size());
}

TEST_F(CompiledFileTest, UnattendedCompileOfEmptyDatabaseEndsWithOneAndItsLine) {
  testing::WriteText(kCompiledFileName, "older compile");
  MakeDatabase({});
  UserFile.Close();
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int code = RunManager({.compile = true, .publish = std::nullopt}).exitCode;
  const std::string err = ::testing::internal::GetCapturedStderr();
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, 1);
  EXPECT_EQ(out, "Compiling File...\n");
  EXPECT_EQ(err, std::string(kNoUsersToCompile) + "\n") << "a refusal, as every other";
  EXPECT_EQ(ReadBytes(kCompiledFileName).size(), std::string("older compile").size());
}

TEST_F(CompiledFileTest, InteractiveCompileShowsItsBoxAndRestoresTheScreen) {
  platform::ScriptedConsole console;
  MakeDatabase({StoredUser("Ann")});
  const std::string before = console.Screen();
  // Queued before the call, because the compile waits for a key at its box. No key left shows that
  // the box was there, and the unchanged screen that it was taken away.
  console.Key(' ');
  CompileDatabase(true);
  EXPECT_EQ(console.KeysLeft(), 0u);
  EXPECT_EQ(console.Screen(), before);
  EXPECT_TRUE(CheckAsConverter().accepted);
}

TEST_F(CompiledFileTest, InteractiveCompileOfEmptyDatabaseSaysSoInABox) {
  platform::ScriptedConsole console;
  MakeDatabase({});
  const std::string before = console.Screen();
  console.Key(' ');
  EXPECT_EQ(CompileDatabase(true), kNoUsersToCompile);
  EXPECT_EQ(console.KeysLeft(), 0u);
  EXPECT_EQ(console.Screen(), before);
  EXPECT_FALSE(testing::Exists(kCompiledFileName));
}

TEST_F(CompiledFileTest, HeaderCheckAcceptsMenuAndUnattendedCompilesAlike) {
  MakeDatabase({StoredUser("Ann"), StoredUser("Bob")});
  UserFile.Close();
  {
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(RunManager({.compile = true, .publish = std::nullopt}).exitCode, 0);
    ::testing::internal::GetCapturedStdout();
  }
  const CompiledHeader unattended = CheckAsConverter();
  EXPECT_TRUE(unattended.accepted);
  EXPECT_EQ(unattended.userCount, 2);

  // The menu compile of a manager that shows dates in the USA order.
  ASSERT_TRUE(OpenUserFile());
  // The order is set before `Build` is filled, so the manager holds its date the USA way while it
  // compiles. The check afterwards switches to the European order and must still find the same
  // build date.
  kit::EuropeanDates = false;
  Build = kit::UnpackBuildInfo(kit::BuildInfo());
  platform::ScriptedConsole console;
  console.Key(' ');
  CompileDatabase(true);
  const CompiledHeader menu = CheckAsConverter();
  EXPECT_TRUE(menu.accepted);
  EXPECT_EQ(menu.userCount, 2);
}

TEST_F(CompiledFileTest, HeaderCheckLeavesTheFileAtTheFirstUser) {
  MakeDatabase({StoredUser("Ann")});
  CompileDatabase(false);
  kit::EuropeanDates = true;
  platform::RecordFile file = OpenStream(kCompiledFileName);
  ASSERT_TRUE(
      CheckCompiledHeader(file, kit::ProductTag, kit::UnpackBuildInfo(kit::BuildInfo()).buildDate)
          .accepted);
  FixedPart fixed;
  PacketReader packets(file);
  packets.Next(kFixedPartSize, fixed.bytes());
  EXPECT_EQ(kit::UnscrambleText(packets.Text(1)), "Ann");
}

TEST_F(CompiledFileTest, HeaderCheckRefusesAnotherTagOrBuildDate) {
  MakeDatabase({StoredUser("Ann")});
  CompileDatabase(false);
  EXPECT_FALSE(CheckAsConverter(kit::ScrambleText("XYZ")).accepted);

  // A manager of another build date.
  const std::string canonical = kit::SwapDateOrder(kit::UnscrambleText(Build.buildDate));
  // The first six characters stay and only the year changes. A build of 1999 gets 2000 and any
  // other gets 1999, so the date differs from the real one in every case.
  const std::string other =
      canonical.substr(0, 6) + (canonical.substr(6) == "1999" ? "2000" : "1999");
  Build.buildDate = kit::ScrambleText(kit::SwapDateOrder(other));
  CompileDatabase(false);
  EXPECT_FALSE(CheckAsConverter().accepted);
}

TEST_F(CompiledFileTest, CountThatIsNoNumberGivesZero) {
  std::vector<std::uint8_t> bytes;
  // A header built by hand: tag and date scrambled, the count in plain text. A count that cannot
  // be read gives 0 and no refusal, so `accepted` has to be looked at before `userCount`.
  for (const std::string& text :
       {kit::ProductTag,
        kit::ScrambleText(kit::SwapDateOrder(kit::UnscrambleText(Build.buildDate))),
        std::string("many")}) {
    const std::vector<std::uint8_t> packet = testsupport::PacketBytes({text});
    bytes.insert(bytes.end(), packet.begin(), packet.end());
  }
  testing::WriteBytes(kCompiledFileName, bytes);
  const CompiledHeader header = CheckAsConverter();
  EXPECT_TRUE(header.accepted);
  EXPECT_EQ(header.userCount, 0);
}

TEST_F(CompiledFileTest, TruncatedCompiledFileIsARunTimeErrorNotACrash) {
  MakeDatabase({StoredUser("Jon Doe")});
  CompileDatabase(false);
  const auto whole = ReadBytes(kCompiledFileName);
  for (std::size_t cut : {std::size_t{0}, std::size_t{1}, whole.size() - 22, whole.size() - 1}) {
    testing::WriteBytes(kCompiledFileName,
                        std::vector<std::uint8_t>(whole.begin(), whole.begin() + cut));
    // The shortest cuts already fail in the header check, the longest only at the user packet, so
    // both reads stand inside the `try`. The failure line is reached only when neither throws.
    try {
      const CompiledHeader header = CheckAsConverter();
      ASSERT_TRUE(header.accepted) << cut;
      platform::RecordFile file = OpenStream(kCompiledFileName);
      CheckCompiledHeader(file, kit::ProductTag, kit::UnpackBuildInfo(kit::BuildInfo()).buildDate);
      FixedPart fixed;
      PacketReader(file).Next(kFixedPartSize, fixed.bytes());
      ADD_FAILURE() << "no error for a file cut at " << cut;
    } catch (const platform::IoError& e) {
      EXPECT_EQ(e.Code(), platform::kDiskReadError) << cut;
    }
  }
}

}  // namespace
}  // namespace manager
