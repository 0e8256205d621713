#pragma once
// USERS.TVO, the compiled database: packets back to back, nothing between or
// after them. A packet on disk is
//
//   1 byte   text count N
//   N texts  length byte L + L bytes each
//   F bytes  fixed part; F is known from the packet's place, not stored
//
// The file holds the tag packet (scrambled product tag), the build-date
// packet (scrambled "MM-DD-YYYY"), the count packet (plain decimal number of
// users) - all with F = 0 - and then one user packet per user (scrambled Name,
// F = 11).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/user_record.h"
#include "kit/keys.h"
#include "kit/text_dates.h"
#include "platform/record_file.h"

namespace formats {

// Written by the manager into its current directory, read by each site's
// converter from the DatabasePath of its settings.
inline constexpr const char* kCompiledFileName = "USERS.TVO";

inline constexpr std::size_t kMaxPacketTextLength = 255;

// Writer side, the manager's compile.

// The longest user packet: the count byte, a Name of 35 characters scrambled
// to 36 behind its length byte, the fixed part.
inline constexpr std::size_t kMaxUserPacketSize = 1 + 1 + (kMaxNameLength + 1) + 11;

// The user packet of a record as stored in USERS.TDB with its Name scrambled
// under the key digit `key` (1..9), put at the start of `out` (at least
// kMaxUserPacketSize bytes); returns its size. The compile draws the key
// digits itself, in the order of the records, and packs them elsewhere.
std::size_t PutUserPacket(UserRecord::RecordSpan stored, int key, std::span<std::uint8_t> out);
// The size PutUserPacket gives the record's packet, whatever its key digit.
std::size_t UserPacketSize(UserRecord::RecordSpan stored);

// The header packets, each of one text and no fixed part, gathered in one
// buffer and written in one block at Flush(), before the user packets: what is
// not flushed is not written.
class PacketWriter {
 public:
  explicit PacketWriter(platform::RecordFile& file);
  PacketWriter(const PacketWriter&) = delete;
  PacketWriter& operator=(const PacketWriter&) = delete;

  // Cut to 255 characters.
  void WriteTextPacket(std::string_view text);
  // The packets not yet flushed, as they will be written.
  std::span<const std::uint8_t> Pending() const { return buffer_; }
  void Flush();

 private:
  platform::RecordFile& file_;
  std::vector<std::uint8_t> buffer_;
};

// Reader side, the converter's.

// The packets of a whole file read in large blocks and taken apart where they
// lie: the converter cannot afford an allocation per user. The file is a byte
// stream (record size 1), read from its position at construction on, and only
// through the reader until it is done with. A file that ends inside a packet
// throws platform::IoError 100, as the read past its end would.
class PacketReader {
 public:
  explicit PacketReader(platform::RecordFile& file);
  // The packets of a file held whole in memory, from byte `at` on; the bytes
  // stay the caller's and must outlive the reader. A packet cut by the end
  // throws platform::IoError 100 naming `name`, as the file would.
  PacketReader(std::span<const std::uint8_t> bytes, std::string name, std::size_t at = 0);
  PacketReader(const PacketReader&) = delete;
  PacketReader& operator=(const PacketReader&) = delete;

  // No packet left: the file's end lies where the last packet ended.
  bool Eof() const { return next_ == end_ && fileAt_ == fileSize_; }
  // Where in the file the next packet begins.
  std::int64_t Position() const { return fileAt_ - static_cast<std::int64_t>(end_ - next_); }
  // The next packet; its F fixed bytes go into `fixedBuffer` (at least F).
  void Next(std::size_t fixedSize, std::span<std::uint8_t> fixedBuffer);
  // Text n of the packet read last, counted from 1 (empty when n is 0 or
  // beyond its text count); valid until the next call of Next or Text.
  std::string_view Text(int n);
  std::uint8_t TextCount() const { return textCount_; }

 private:
  // Makes `n` bytes from next_ on lie in the buffer, or throws as a read of
  // them from the file would.
  void Need(std::size_t n);
  platform::RecordFile* file_ = nullptr;  // none when the bytes are held
  std::string name_;
  std::vector<std::uint8_t> buffer_;
  const std::uint8_t* data_ = nullptr;  // the buffer's, or the held bytes
  std::size_t next_ = 0, end_ = 0;      // unread bytes of the buffer
  std::int64_t fileAt_ = 0, fileSize_ = 0;
  std::size_t packetAt_ = 0;  // the last packet's texts, from its count byte
  std::uint8_t textCount_ = 0;
  std::string text_;  // reused, so that a text costs no allocation
};

// The 11 bytes behind a user packet's name.
//
//   0  4  UserKey   as stored in USERS.TDB (already in EncodeNumber form)
//   4  2  Security  EncodeNumber over 2 bytes
//   6  4  SubDate   EncodeNumber over 4 bytes
//  10  1  Attribute EncodeNumber over 1 byte
inline constexpr std::size_t kFixedPartSize = 11;
static_assert(kMaxUserPacketSize == 2 + (kMaxNameLength + 1) + kFixedPartSize);

// The converter's reading of them (PutUserPacket writes them).
class FixedPart {
 public:
  using Bytes = std::array<std::uint8_t, kFixedPartSize>;

  FixedPart() = default;
  explicit FixedPart(const Bytes& bytes) : bytes_(bytes) {}

  Bytes& bytes() { return bytes_; }
  const Bytes& bytes() const { return bytes_; }

  // The four key bytes exactly as in the file, and the decoded values.
  std::uint32_t StoredKey() const;
  kit::UserKey DecodedKey() const;
  std::uint16_t Security() const;
  kit::PackedDate SubDate() const;
  std::uint8_t Attribute() const;

 private:
  Bytes bytes_{};
};

// The converter's check of an open USERS.TVO (record size 1): from its first
// byte, the tag packet must unscramble to the same text as `networkTag` (the
// scrambled NetworkTag of the converter's settings) and the build date, put
// into display order with SwapDateOrder, to the same text as `ownBuildDate`
// (the converter's scrambled BuildDate from UnpackBuildInfo). On success the
// file stands at the first user packet.
struct CompiledHeader {
  bool accepted = false;
  std::int32_t userCount = 0;      // the count packet read as a number, 0 if not one
  bool countIsNumber = false;      // whether it was one (digits after any blanks)
  std::int64_t userPacketsAt = 0;  // where the first user packet begins
};
CompiledHeader CheckCompiledHeader(platform::RecordFile& file, std::string_view networkTag,
                                   std::string_view ownBuildDate);
// The same of the file held whole in memory; `name` is what a cut names.
CompiledHeader CheckCompiledHeader(std::span<const std::uint8_t> bytes, const std::string& name,
                                   std::string_view networkTag, std::string_view ownBuildDate);

// The user packets of a file held in memory from `at` on, each of one text
// and a fixed part, counted without converting any: how many are whole, and
// whether the bytes end inside one. Nothing lies between or after packets,
// so a packet that is cut is the last thing of the file.
struct UserPacketCount {
  std::int64_t whole = 0;
  bool cutInside = false;
};
UserPacketCount CountUserPackets(std::span<const std::uint8_t> bytes, std::size_t at);

}  // namespace formats
