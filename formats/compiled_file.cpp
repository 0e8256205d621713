#include "formats/compiled_file.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "kit/keys.h"
#include "kit/scrambler.h"
#include "kit/text_dates.h"
#include "platform/bytes.h"

namespace formats {
namespace {

constexpr std::size_t kKeyOffset = 0;
constexpr std::size_t kSecurityOffset = 4;
constexpr std::size_t kSubDateOffset = 6;
constexpr std::size_t kAttributeOffset = 10;

// Large enough that the compile writes in blocks the file passes straight on.
constexpr std::size_t kPacketWriterBytes = 256 * 1024;
// Room for the longest packet there can be (255 texts of 255 characters) and
// reads of a size the file passes straight on.
constexpr std::size_t kPacketReaderBytes = 256 * 1024;

// FixedPart::FromUserRecord's bytes straight from the stored record into
// their place: the compile makes a million of them.
void PutFixedPart(UserRecord::RecordSpan record, std::span<std::uint8_t, kFixedPartSize> out) {
  const auto key = UserRecord::UserKeyBytes(record);
  std::copy(key.begin(), key.end(), out.begin() + kKeyOffset);
  kit::EncodeFieldBytes(UserRecord::SecurityBytes(record), out.subspan<kSecurityOffset, 2>());
  kit::EncodeFieldBytes(UserRecord::SubDateBytes(record), out.subspan<kSubDateOffset, 4>());
  kit::EncodeFieldBytes(UserRecord::AttributeBytes(record), out.subspan<kAttributeOffset, 1>());
}

std::uint8_t ReadByte(platform::RecordFile& file) {
  std::uint8_t byte = 0;
  file.ReadBlock(std::span<std::uint8_t>(&byte, 1));
  return byte;
}

}  // namespace

Packet::Packet(std::span<const std::uint8_t> fixedPart) : fixedSize_(fixedPart.size()) {
  image_.reserve(1 + 64 + fixedPart.size());
  image_.insert(image_.end(), fixedPart.begin(), fixedPart.end());
}

std::span<const std::uint8_t> Packet::FixedPart() const {
  return std::span<const std::uint8_t>(image_).last(fixedSize_);
}

std::vector<std::string> Packet::Texts() const {
  std::vector<std::string> texts;
  std::size_t at = 1;
  for (int i = 0; i < TextCount(); ++i) {
    const std::size_t length = image_[at];
    texts.emplace_back(image_.begin() + at + 1, image_.begin() + at + 1 + length);
    at += 1 + length;
  }
  return texts;
}

void Packet::AddText(std::string_view text) {
  if (TextCount() >= kMaxPacketTexts) throw std::length_error("a packet holds 255 texts");
  if (text.size() > kMaxPacketTextLength) text = text.substr(0, kMaxPacketTextLength);
  const auto at = image_.end() - static_cast<std::ptrdiff_t>(fixedSize_);
  const auto lengthAt = image_.insert(at, static_cast<std::uint8_t>(text.size()));
  image_.insert(lengthAt + 1, text.begin(), text.end());
  ++image_[0];
}

Packet NewPacket(std::span<const std::uint8_t> fixedPart) {
  return Packet(fixedPart);
}

void AddPacketText(std::string_view text, Packet& packet) {
  packet.AddText(text);
}

void WritePacket(platform::RecordFile& file, Packet packet) {
  file.WriteBlock(packet.Image());
}

PacketWriter::PacketWriter(platform::RecordFile& file) : file_(file), buffer_(kPacketWriterBytes) {}

std::span<std::uint8_t> PacketWriter::Room(std::size_t size) {
  if (used_ + size > buffer_.size()) Flush();
  if (size > buffer_.size()) buffer_.resize(size);
  const auto room = std::span<std::uint8_t>(buffer_).subspan(used_, size);
  used_ += size;
  return room;
}

void PacketWriter::Write(const Packet& packet) {
  const auto image = packet.Image();
  std::copy(image.begin(), image.end(), Room(image.size()).begin());
}

std::size_t PutUserPacket(UserRecord::RecordSpan stored, int key, std::span<std::uint8_t> out) {
  const auto packet = out.first<kMaxUserPacketSize>();
  packet[0] = 1;
  const std::size_t scrambled = kit::ScrambleWithKeyInto(UserRecord::NameBytes(stored), key,
                                                         packet.subspan(2, kMaxNameLength + 1));
  packet[1] = static_cast<std::uint8_t>(scrambled);
  PutFixedPart(stored, packet.subspan(2 + scrambled).first<kFixedPartSize>());
  return 2 + scrambled + kFixedPartSize;
}

void PacketWriter::WriteUserPacket(const UserRecord& stored) {
  const std::size_t size = PutUserPacket(UserRecord::RecordSpan(stored.bytes()),
                                         kit::DrawScramblerKey(), Room(kMaxUserPacketSize));
  // The room was taken for the longest name; give back what this one left.
  used_ -= kMaxUserPacketSize - size;
}

void PacketWriter::Flush() {
  if (used_ == 0) return;
  file_.WriteBlock(std::span<const std::uint8_t>(buffer_).first(used_));
  used_ = 0;
}

Packet ReadPacket(platform::RecordFile& file, std::size_t fixedSize,
                  std::span<std::uint8_t> fixedBuffer) {
  if (fixedBuffer.size() < fixedSize) throw std::invalid_argument("fixed buffer too small");
  std::vector<std::string> texts(ReadByte(file));
  std::array<std::uint8_t, kMaxPacketTextLength> bytes{};
  for (std::string& text : texts) {
    const auto read = std::span<std::uint8_t>(bytes).first(ReadByte(file));
    file.ReadBlock(read);
    text.assign(read.begin(), read.end());
  }
  const auto fixed = fixedBuffer.first(fixedSize);
  file.ReadBlock(fixed);
  Packet packet{std::span<const std::uint8_t>(fixed)};
  for (const std::string& text : texts) packet.AddText(text);
  return packet;
}

PacketReader::PacketReader(platform::RecordFile& file)
    : file_(file),
      buffer_(kPacketReaderBytes),
      fileAt_(file.FilePos()),
      fileSize_(file.FileSize()) {}

void PacketReader::Need(std::size_t n) {
  if (end_ - next_ >= n) return;
  std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(next_),
            buffer_.begin() + static_cast<std::ptrdiff_t>(end_), buffer_.begin());
  end_ -= next_;
  next_ = 0;
  const auto more =
      static_cast<std::size_t>(std::min<std::int64_t>(buffer_.size() - end_, fileSize_ - fileAt_));
  file_.Seek(fileAt_);
  file_.ReadBlock(std::span<std::uint8_t>(buffer_).subspan(end_, more));
  end_ += more;
  fileAt_ += static_cast<std::int64_t>(more);
  // Cut inside the packet: the file itself reports the read past its end.
  if (end_ >= n) return;
  file_.ReadBlock(std::span<std::uint8_t>(buffer_).first(1));
  throw platform::IoError(platform::kDiskReadError, file_.Name());
}

void PacketReader::Next(std::size_t fixedSize, std::span<std::uint8_t> fixedBuffer) {
  if (fixedBuffer.size() < fixedSize) throw std::invalid_argument("fixed buffer too small");
  Need(1);
  const std::uint8_t count = buffer_[next_];
  std::size_t size = 1;
  for (int i = 0; i < count; ++i) {
    Need(size + 1);
    size += 1 + std::size_t{buffer_[next_ + size]};
  }
  Need(size + fixedSize);
  const auto fixed = buffer_.begin() + static_cast<std::ptrdiff_t>(next_ + size);
  std::copy(fixed, fixed + static_cast<std::ptrdiff_t>(fixedSize), fixedBuffer.begin());
  packetAt_ = next_;
  textCount_ = count;
  next_ += size + fixedSize;
}

std::string_view PacketReader::Text(int n) {
  text_.clear();
  if (n < 1 || n > textCount_) return text_;
  std::size_t at = packetAt_ + 1;
  for (int i = 1; i < n; ++i) at += 1 + std::size_t{buffer_[at]};
  const auto text = buffer_.begin() + static_cast<std::ptrdiff_t>(at + 1);
  text_.assign(text, text + buffer_[at]);
  return text_;
}

std::string PacketText(const Packet& packet, int n) {
  if (n < 1 || n > packet.TextCount()) return {};
  const auto image = packet.Image();
  std::size_t at = 1;
  for (int i = 1; i < n; ++i) at += 1 + image[at];
  return std::string(image.begin() + at + 1, image.begin() + at + 1 + image[at]);
}

void FreePacket(Packet packet) {
  (void)packet;
}

FixedPart FixedPart::FromUserRecord(const UserRecord& stored) {
  FixedPart part;
  part.SetStoredUserKey(static_cast<std::uint32_t>(stored.UserKey()));
  part.SetSecurity(stored.Security());
  part.SetSubDate(stored.SubDate());
  part.SetAttribute(stored.Attribute());
  return part;
}

std::uint32_t FixedPart::StoredUserKey() const {
  return platform::GetU32(bytes_, kKeyOffset);
}

kit::UserKey FixedPart::UserKey() const {
  return static_cast<kit::UserKey>(kit::DecodeNumber(StoredUserKey(), 4));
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

void FixedPart::SetStoredUserKey(std::uint32_t stored) {
  platform::PutU32(bytes_, kKeyOffset, stored);
}

void FixedPart::SetSecurity(std::uint16_t security) {
  platform::PutU16(bytes_, kSecurityOffset,
                   static_cast<std::uint16_t>(kit::EncodeNumber(security, 2)));
}

void FixedPart::SetSubDate(kit::PackedDate date) {
  platform::PutU32(bytes_, kSubDateOffset, kit::EncodeNumber(static_cast<std::uint32_t>(date), 4));
}

void FixedPart::SetAttribute(std::uint8_t attribute) {
  platform::PutU8(bytes_, kAttributeOffset,
                  static_cast<std::uint8_t>(kit::EncodeNumber(attribute, 1)));
}

CompiledHeader CheckCompiledHeader(platform::RecordFile& file, std::string_view networkTag,
                                   std::string_view ownBuildDate) {
  CompiledHeader header;
  file.Seek(0);
  Packet tag = ReadPacket(file, 0, {});
  if (kit::UnscrambleText(PacketText(tag, 1)) != kit::UnscrambleText(networkTag)) return header;
  FreePacket(std::move(tag));
  Packet date = ReadPacket(file, 0, {});
  if (kit::SwapDateOrder(kit::UnscrambleText(PacketText(date, 1))) !=
      kit::UnscrambleText(ownBuildDate)) {
    return header;
  }
  FreePacket(std::move(date));
  Packet count = ReadPacket(file, 0, {});
  header.userCount = kit::TextToNumber(PacketText(count, 1));
  header.accepted = true;
  return header;
}

}  // namespace formats
