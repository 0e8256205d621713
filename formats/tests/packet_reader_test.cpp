#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "formats/compiled_file.h"
#include "platform/io_error.h"
#include "platform/record_file.h"
#include "test-support/compiled_packets.h"
#include "test-support/temp_directory.h"

namespace formats {
namespace {

using testsupport::ReadFileVector;
using testsupport::WriteFileVector;

constexpr const char* kStream = "P.TVO";

struct Shape {
  std::vector<std::string> texts;
  std::vector<std::uint8_t> fixed;
};

// Packets of every size the format allows: no text, empty texts, texts of
// 255 characters, a packet of 255 such texts (larger than a read block's
// share) and plain user packets, in a fixed mixed order.
std::vector<Shape> MixedPackets(int users) {
  std::mt19937 random(7);
  std::vector<Shape> shapes = {{{}, {}}, {{""}, {}}, {{std::string(255, 'x')}, {}}};
  for (int i = 0; i < users; ++i) {
    Shape user;
    user.texts.push_back(std::string(1 + random() % 36, char('A' + i % 26)));
    for (int b = 0; b < 11; ++b) user.fixed.push_back(std::uint8_t(random()));
    shapes.push_back(user);
    if (i % 997 == 3) {
      Shape huge;
      for (int t = 0; t < 255; ++t) huge.texts.push_back(std::string(255, char('a' + t % 26)));
      huge.fixed.assign(11, std::uint8_t(i));
      shapes.push_back(huge);
    }
  }
  return shapes;
}

std::size_t SizeOnDisk(const Shape& shape) {
  std::size_t size = 1 + shape.fixed.size();
  for (const std::string& text : shape.texts) size += 1 + text.size();
  return size;
}

std::vector<std::uint8_t> StreamOf(const std::vector<Shape>& shapes) {
  std::vector<std::uint8_t> stream;
  for (const Shape& shape : shapes) {
    const std::vector<std::uint8_t> packet = testsupport::PacketBytes(shape.texts, shape.fixed);
    stream.insert(stream.end(), packet.begin(), packet.end());
  }
  return stream;
}

void WriteStream(const std::vector<Shape>& shapes) {
  WriteFileVector(kStream, StreamOf(shapes));
}

platform::RecordFile OpenStream() {
  platform::RecordFile file;
  file.Assign(kStream);
  EXPECT_TRUE(file.Reset(1));
  return file;
}

std::string Seen(const Shape& shape) {
  std::string all;
  for (const std::string& text : shape.texts) all += text.substr(0, 255) + "|";
  return all + std::string(shape.fixed.begin(), shape.fixed.end());
}

// The error a read past the end of the stream reports.
std::string ReadPastTheEnd() {
  platform::RecordFile file = OpenStream();
  file.Seek(file.FileSize());
  std::uint8_t byte = 0;
  try {
    file.ReadBlock(std::span<std::uint8_t>(&byte, 1));
  } catch (const platform::IoError& e) {
    return "error " + std::to_string(e.Code()) + " " + e.what();
  }
  return "no error";
}

// What a reader must make of the stream as it lies on disk now, packet by
// packet: the packets that end within the file whole, then the error of a
// read past its end if the file ends inside the next one.
std::vector<std::string> Expected(const std::vector<Shape>& shapes) {
  const std::size_t size = ReadFileVector(kStream).size();
  std::vector<std::string> seen;
  std::size_t at = 0;
  for (const Shape& shape : shapes) {
    if (at == size) return seen;
    at += SizeOnDisk(shape);
    if (at > size) {
      seen.push_back(ReadPastTheEnd());
      return seen;
    }
    seen.push_back(Seen(shape));
  }
  return seen;
}

std::vector<std::string> ThroughReader(const std::vector<Shape>& shapes) {
  std::vector<std::string> seen;
  platform::RecordFile file = OpenStream();
  try {
    PacketReader reader(file);
    for (std::size_t i = 0; !reader.Eof(); ++i) {
      std::vector<std::uint8_t> fixed(shapes[i].fixed.size());
      reader.Next(fixed.size(), fixed);
      std::string all;
      for (int n = 1; n <= reader.TextCount(); ++n) all += std::string(reader.Text(n)) + "|";
      EXPECT_EQ(reader.Text(reader.TextCount() + 1), "");
      seen.push_back(all + std::string(fixed.begin(), fixed.end()));
    }
  } catch (const platform::IoError& e) {
    seen.push_back("error " + std::to_string(e.Code()) + " " + e.what());
  }
  return seen;
}

class PacketReaderTest : public ::testing::Test {
 protected:
  testsupport::WorkingDirectory directory_;
};

TEST_F(PacketReaderTest, GivesThePacketsWrittenAcrossItsBlocks) {
  const std::vector<Shape> shapes = MixedPackets(12000);
  WriteStream(shapes);
  ASSERT_GT(ReadFileVector(kStream).size(), 3u * 256 * 1024);
  const std::vector<std::string> expected = Expected(shapes);
  ASSERT_EQ(expected.size(), shapes.size());
  EXPECT_EQ(ThroughReader(shapes), expected);
}

// Cut behind a count byte, in a text, in the fixed part, and inside a large
// packet that straddles a read block: the same error at the same packet, the
// packets before it whole.
TEST_F(PacketReaderTest, CutStreamEndsWithTheSameErrorAtTheSamePacket) {
  const std::vector<Shape> shapes = MixedPackets(12000);
  WriteStream(shapes);
  const std::vector<std::uint8_t> whole = ReadFileVector(kStream);
  std::size_t straddling = 0;
  for (std::size_t at = 0, i = 0; i < shapes.size(); at += SizeOnDisk(shapes[i++])) {
    if (shapes[i].texts.size() == 255 && at + SizeOnDisk(shapes[i]) > 256 * 1024) {
      straddling = at;
      break;
    }
  }
  ASSERT_GT(straddling, 0u);
  for (std::size_t cut : {std::size_t{2}, std::size_t{104}, straddling + 1, straddling + 60000,
                          whole.size() - 12, whole.size() - 1}) {
    WriteFileVector(kStream, std::vector<std::uint8_t>(whole.begin(), whole.begin() + long(cut)));
    const std::vector<std::string> expected = Expected(shapes);
    ASSERT_EQ(expected.back().substr(0, 9), "error 100") << cut;
    EXPECT_EQ(ThroughReader(shapes), expected) << cut;
  }
}

TEST_F(PacketReaderTest, StartsWhereTheFileStandsAndEndsAtItsEnd) {
  WriteStream({{{"tag"}, {}}, {{"user"}, {1, 2}}});
  platform::RecordFile file = OpenStream();
  file.Seek(5);
  PacketReader reader(file);
  EXPECT_EQ(reader.Position(), 5);
  ASSERT_FALSE(reader.Eof());
  std::uint8_t fixed[2] = {};
  reader.Next(2, fixed);
  EXPECT_EQ(reader.Text(1), "user");
  EXPECT_EQ(fixed[1], 2);
  EXPECT_TRUE(reader.Eof());
  EXPECT_EQ(reader.Position(), 5 + 8);
}

}  // namespace
}  // namespace formats

namespace formats {
namespace {

// The signed compile counts the packets' bytes before it packs them.
TEST(UserPacketSize, IsWhatPutUserPacketWrites) {
  for (const std::uint8_t length : {0, 1, 25, 35, 36, 200, 255}) {
    UserRecord record;
    record.bytes()[0] = length;
    for (std::size_t i = 1; i <= kMaxNameLength; ++i) record.bytes()[i] = 'a';
    std::array<std::uint8_t, kMaxUserPacketSize> packet{};
    for (int key = 1; key <= 9; ++key) {
      EXPECT_EQ(UserPacketSize(record.bytes()), PutUserPacket(record.bytes(), key, packet))
          << int{length} << " " << key;
    }
  }
}

}  // namespace
}  // namespace formats
