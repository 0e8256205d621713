/*
 * Packs user records into packets and takes the packets of a compiled database apart again. On the
 * writing side header packets gather in a buffer until flushed, while a user packet is built
 * straight in the caller's bytes. On the reading side one reader serves both an open file and
 * bytes held in memory: the header check takes the first three packets through it and notes where
 * the user packets begin, the place from which they are then read or counted.
 */
#include "formats/compiled_file.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <utility>

#include "kit/keys.h"
#include "kit/scrambler.h"
#include "kit/text_dates.h"
#include "platform/bytes.h"
#include "platform/io_error.h"

namespace formats {
namespace {

// Each offset is the one before plus that field's width, and 10 + 1 gives kFixedPartSize.
// PutFixedPart and the FixedPart getters share them, so a change here changes the file format for
// both.
constexpr std::size_t kKeyOffset = 0;
constexpr std::size_t kSecurityOffset = 4;
constexpr std::size_t kSubDateOffset = 6;
constexpr std::size_t kAttributeOffset = 10;

// Room for the longest packet there can be (255 texts of 255 characters) and
// reads of a size the file passes straight on.
constexpr std::size_t kPacketReaderBytes = 256 * 1024;

// The fixed part straight from the stored record into its place: the
// compile makes a million of them.
void PutFixedPart(UserRecord::RecordSpan record, std::span<std::uint8_t, kFixedPartSize> out) {
  // The key is copied as it stands because the record already holds it encoded; encoding it again
  // would break DecodedKey. The other three fields are encoded here.
  const auto key = UserRecord::StoredKeyField::In(record);
  std::copy(key.begin(), key.end(), out.begin() + kKeyOffset);
  kit::EncodeFieldBytes(UserRecord::SecurityField::In(record), out.subspan<kSecurityOffset, 2>());
  kit::EncodeFieldBytes(UserRecord::SubDateField::In(record), out.subspan<kSubDateOffset, 4>());
  kit::EncodeFieldBytes(UserRecord::AttributeField::In(record), out.subspan<kAttributeOffset, 1>());
}

}  // namespace

// Must agree with what PutUserPacket returns: a Name of 35 characters scrambles to 36, giving 2 +
// 36 + 11 = 49.
std::size_t UserPacketSize(UserRecord::RecordSpan stored) {
  return 2 + kit::ScrambledSize(UserRecord::NameBytes(stored).size()) + kFixedPartSize;
}

PacketWriter::PacketWriter(platform::RecordFile& file) : file_(file) {}

void PacketWriter::WriteTextPacket(std::string_view text) {
  // The length has to fit the single byte pushed below.
  if (text.size() > kMaxPacketTextLength) text = text.substr(0, kMaxPacketTextLength);
  buffer_.push_back(1);
  buffer_.push_back(static_cast<std::uint8_t>(text.size()));
  buffer_.insert(buffer_.end(), text.begin(), text.end());
}

void PacketWriter::Flush() {
  if (buffer_.empty()) return;
  file_.WriteBlock(buffer_);
  // Cleared only after the write, so packets stay pending if WriteBlock throws.
  buffer_.clear();
}

std::size_t PutUserPacket(UserRecord::RecordSpan stored, int key, std::span<std::uint8_t> out) {
  // Needs the full maximum size even when the Name is short.
  const auto packet = out.first<kMaxUserPacketSize>();
  packet[0] = 1;
  // The text goes in behind its length byte first, since its scrambled size, which also places the
  // fixed part, is known only afterwards.
  const std::size_t scrambled = kit::ScrambleWithKeyInto(UserRecord::NameBytes(stored), key,
                                                         packet.subspan(2, kMaxNameLength + 1));
  packet[1] = static_cast<std::uint8_t>(scrambled);
  PutFixedPart(stored, packet.subspan(2 + scrambled).first<kFixedPartSize>());
  return 2 + scrambled + kFixedPartSize;
}

// data_ points into buffer_, so buffer_ must be declared before it and never be resized.
PacketReader::PacketReader(platform::RecordFile& file)
    : file_(&file),
      name_(file.Name()),
      buffer_(kPacketReaderBytes),
      data_(buffer_.data()),
      fileAt_(file.FilePos()),
      fileSize_(file.FileSize()) {}

// The held bytes are the buffer, read ahead to their end.
PacketReader::PacketReader(std::span<const std::uint8_t> bytes, std::string name, std::size_t at)
    : name_(std::move(name)),
      data_(bytes.data()),
      next_(std::min(at, bytes.size())),
      end_(bytes.size()),
      fileAt_(static_cast<std::int64_t>(bytes.size())),
      fileSize_(static_cast<std::int64_t>(bytes.size())) {}

void PacketReader::Need(std::size_t n) {
  if (end_ - next_ >= n) return;
  if (file_ == nullptr) throw platform::IoError(platform::kDiskReadError, name_);
  // The unread bytes move to the front to make room, which changes next_; offsets counted from
  // next_ stay right, pointers into the buffer do not.
  std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(next_),
            buffer_.begin() + static_cast<std::ptrdiff_t>(end_), buffer_.begin());
  end_ -= next_;
  next_ = 0;
  const auto more =
      static_cast<std::size_t>(std::min<std::int64_t>(buffer_.size() - end_, fileSize_ - fileAt_));
  file_->Seek(fileAt_);
  file_->ReadBlock(std::span<std::uint8_t>(buffer_).subspan(end_, more));
  end_ += more;
  fileAt_ += static_cast<std::int64_t>(more);
  // Cut inside the packet: the file itself reports the read past its end.
  if (end_ >= n) return;
  // The buffer holds more than the longest packet (1 + 255 * 256 + 11 = 65292 bytes), so too few
  // bytes here means the file is used up. The throw below covers a read that succeeds after all,
  // as when the file has grown since construction.
  file_->ReadBlock(std::span<std::uint8_t>(buffer_).first(1));
  throw platform::IoError(platform::kDiskReadError, file_->Name());
}

// Measures the packet before consuming it: with one text of 3 characters and F = 11, size goes
// from 1 to 5 and 16 bytes are taken. next_ moves on only once the whole packet is there.
void PacketReader::Next(std::size_t fixedSize, std::span<std::uint8_t> fixedBuffer) {
  if (fixedBuffer.size() < fixedSize) throw std::invalid_argument("fixed buffer too small");
  Need(1);
  const std::uint8_t count = data_[next_];
  std::size_t size = 1;
  for (int i = 0; i < count; ++i) {
    Need(size + 1);
    size += 1 + std::size_t{data_[next_ + size]};
  }
  Need(size + fixedSize);
  const std::uint8_t* fixed = data_ + next_ + size;
  std::copy(fixed, fixed + static_cast<std::ptrdiff_t>(fixedSize), fixedBuffer.begin());
  // Set after the last Need, which may have moved the packet.
  packetAt_ = next_;
  textCount_ = count;
  next_ += size + fixedSize;
}

std::string_view PacketReader::Text(int n) {
  text_.clear();
  if (n < 1 || n > textCount_) return text_;
  std::size_t at = packetAt_ + 1;
  // Each step skips a length byte and its text.
  for (int i = 1; i < n; ++i) at += 1 + std::size_t{data_[at]};
  const std::uint8_t* text = data_ + at + 1;
  text_.assign(text, text + data_[at]);
  return text_;
}

std::uint32_t FixedPart::StoredKey() const {
  return platform::GetU32(bytes_, kKeyOffset);
}

kit::UserKey FixedPart::DecodedKey() const {
  return static_cast<kit::UserKey>(kit::DecodeNumber(StoredKey(), 4));
}

std::uint16_t FixedPart::Security() const {
  return static_cast<std::uint16_t>(
      kit::DecodeNumber(platform::GetU16(bytes_, kSecurityOffset), 2));
}

kit::PackedDate FixedPart::SubDate() const {
  return static_cast<kit::PackedDate>(
      kit::DecodeNumber(platform::GetU32(bytes_, kSubDateOffset), 4));
}

std::uint8_t FixedPart::Attribute() const {
  return static_cast<std::uint8_t>(kit::DecodeNumber(platform::GetU8(bytes_, kAttributeOffset), 1));
}

namespace {

// Looks no further than the first digit after blanks and one sign: "-12x" passes, "+" and an empty
// text do not.
bool IsNumberText(std::string_view text) {
  std::size_t i = text.find_first_not_of(" \t");
  if (i == std::string_view::npos) return false;
  if (text[i] == '-' || text[i] == '+') ++i;
  return i < text.size() && text[i] >= '0' && text[i] <= '9';
}

CompiledHeader ReadHeader(PacketReader& packets, std::string_view networkTag,
                          std::string_view ownBuildDate) {
  CompiledHeader header;
  packets.Next(0, {});
  // Compared unscrambled, so different scrambled bytes of one text still match. A mismatch returns
  // with accepted false; a file cut short throws instead.
  if (kit::UnscrambleText(packets.Text(1)) != kit::UnscrambleText(networkTag)) return header;
  packets.Next(0, {});
  if (kit::SwapDateOrder(kit::UnscrambleText(packets.Text(1))) !=
      kit::UnscrambleText(ownBuildDate)) {
    return header;
  }
  packets.Next(0, {});
  header.userCount = kit::TextToNumber(packets.Text(1));
  header.countIsNumber = IsNumberText(packets.Text(1));
  header.accepted = true;
  header.userPacketsAt = packets.Position();
  return header;
}

}  // namespace

CompiledHeader CheckCompiledHeader(platform::RecordFile& file, std::string_view networkTag,
                                   std::string_view ownBuildDate) {
  // Must precede the reader, which starts at the file's current position.
  file.Seek(0);
  PacketReader packets(file);
  const CompiledHeader header = ReadHeader(packets, networkTag, ownBuildDate);
  // The reader has read ahead; the user packets are read from here.
  if (header.accepted) file.Seek(header.userPacketsAt);
  return header;
}

CompiledHeader CheckCompiledHeader(std::span<const std::uint8_t> bytes, const std::string& name,
                                   std::string_view networkTag, std::string_view ownBuildDate) {
  PacketReader packets(bytes, name);
  return ReadHeader(packets, networkTag, ownBuildDate);
}

UserPacketCount CountUserPackets(std::span<const std::uint8_t> bytes, std::size_t at) {
  UserPacketCount count;
  while (at < bytes.size()) {
    std::size_t end = at + 1;  // past the text count
    for (int i = 0; i < bytes[at] && end <= bytes.size(); ++i) {
      // One past the end marks a text whose length byte is missing; it ends the loop and makes the
      // check below report a cut.
      end = end < bytes.size() ? end + 1 + std::size_t{bytes[end]} : bytes.size() + 1;
    }
    end += kFixedPartSize;
    // An end equal to the size is still a whole packet: one text of 3 characters needs 1 + 4 + 11
    // = 16 bytes, and 15 count as cut.
    if (end > bytes.size()) {
      count.cutInside = true;
      return count;
    }
    ++count.whole;
    at = end;
  }
  return count;
}

}  // namespace formats
