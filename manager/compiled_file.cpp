/*
 * Builds, writes and reads the packets of the compiled file, and checks the header packets at its
 * start. A packet on disk is a count byte, then each text behind its own length byte, then a fixed
 * part whose size the reader must already know. For a user the fixed part holds encoded numbers,
 * which FixedPart reads and writes in place.
 */
#include "manager/compiled_file.h"

#include <array>
#include <stdexcept>

#include "kit/keys.h"
#include "kit/text_dates.h"
#include "platform/bytes.h"

namespace manager {
namespace {

// Each field starts where the one before it ends: 4 bytes of key, 2 of security, 4 of date and 1
// of attribute make 11 in all.
constexpr std::size_t kKeyOffset = 0;
constexpr std::size_t kSecurityOffset = 4;
constexpr std::size_t kSubDateOffset = 6;
constexpr std::size_t kAttributeOffset = 10;

std::uint8_t ReadByte(platform::RecordFile& file) {
  std::uint8_t byte = 0;
  file.ReadBlock(std::span<std::uint8_t>(&byte, 1));
  return byte;
}

}  // namespace

// The 1 is the count byte, which is there even in a packet without texts.
Packet::Packet(std::span<const std::uint8_t> fixedPart)
    : fixed_(fixedPart.begin(), fixedPart.end()), totalSize_(1 + fixedPart.size()) {}

void Packet::AddText(std::string_view text) {
  if (texts_.size() >= kMaxPacketTexts) throw std::length_error("a packet holds 255 texts");
  // A text that is too long is cut, not refused, whereas one text too many throws.
  if (text.size() > kMaxPacketTextLength) text = text.substr(0, kMaxPacketTextLength);
  texts_.emplace_back(text);
  // Each text costs one length byte more: a fixed part of 11 bytes and the text "ANNA" give 1 + 11
  // + 5 = 17.
  totalSize_ += text.size() + 1;
}

Packet NewPacket(std::span<const std::uint8_t> fixedPart) {
  return Packet(fixedPart);
}

void AddPacketText(std::string_view text, Packet& packet) {
  packet.AddText(text);
}

// The packet is put together in memory and goes out in a single write.
void WritePacket(platform::RecordFile& file, Packet packet) {
  std::vector<std::uint8_t> block;
  block.reserve(packet.TotalSize());
  block.push_back(packet.TextCount());
  for (const std::string& text : packet.Texts()) {
    block.push_back(static_cast<std::uint8_t>(text.size()));
    block.insert(block.end(), text.begin(), text.end());
  }
  const auto fixed = packet.FixedPart();
  block.insert(block.end(), fixed.begin(), fixed.end());
  file.WriteBlock(block);
}

Packet ReadPacket(platform::RecordFile& file, std::size_t fixedSize,
                  std::span<std::uint8_t> fixedBuffer) {
  // Checked before the first read, so a refused call leaves the file position where it was.
  if (fixedBuffer.size() < fixedSize) throw std::invalid_argument("fixed buffer too small");
  std::vector<std::string> texts(ReadByte(file));
  // One buffer serves all the texts in turn; each is copied out before the next read overwrites
  // it.
  std::array<std::uint8_t, kMaxPacketTextLength> bytes{};
  for (std::string& text : texts) {
    const auto read = std::span<std::uint8_t>(bytes).first(ReadByte(file));
    file.ReadBlock(read);
    text.assign(read.begin(), read.end());
  }
  const auto fixed = fixedBuffer.first(fixedSize);
  file.ReadBlock(fixed);
  // The constructor wants the fixed part, which lies last in the file, so the texts wait in a
  // vector until it has been read.
  Packet packet{std::span<const std::uint8_t>(fixed)};
  for (const std::string& text : texts) packet.AddText(text);
  return packet;
}

std::string PacketText(const Packet& packet, int n) {
  // Texts are numbered from 1. A number out of range gives an empty text, so a header packet
  // without texts needs no special case.
  if (n < 1 || n > packet.TextCount()) return {};
  return packet.Texts()[n - 1];
}

void FreePacket(Packet packet) {
  (void)packet;
}

// The key is passed on in its stored form, while the setters encode the other three values.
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

// The second argument of DecodeNumber is the field's width in bytes, and it must match the width
// the setter encodes with.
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
  // The packets can only be read in sequence, so the check starts at byte 0 and takes tag, date
  // and count in that order.
  file.Seek(0);
  Packet tag = ReadPacket(file, 0, {});
  if (kit::UnscrambleText(PacketText(tag, 1)) != kit::UnscrambleText(networkTag)) return header;
  FreePacket(std::move(tag));
  Packet date = ReadPacket(file, 0, {});
  // The file's date is swapped into the display order before the comparison, because the own build
  // date is held in that order.
  if (kit::SwapDateOrder(kit::UnscrambleText(PacketText(date, 1))) !=
      kit::UnscrambleText(ownBuildDate)) {
    return header;
  }
  FreePacket(std::move(date));
  Packet count = ReadPacket(file, 0, {});
  header.userCount = kit::TextToNumber(PacketText(count, 1));
  // Set only after both comparisons have passed; the file then stands at the first user packet.
  header.accepted = true;
  return header;
}

}  // namespace manager
