/*
 * Builds USERS.TVO packets in memory. Texts go in as given, so a caller scrambles them first, and
 * the fixed part follows with no length of its own, so a reader must know its size.
 */
#include "test-support/compiled_packets.h"

#include <algorithm>

#include "kit/keys.h"

namespace testsupport {
namespace {

void PutLittleEndian(std::uint32_t value, int width, std::uint8_t* out) {
  for (int i = 0; i < width; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

std::vector<std::uint8_t> PacketBytes(const std::vector<std::string>& texts,
                                      std::span<const std::uint8_t> fixedPart) {
  std::vector<std::uint8_t> bytes = {static_cast<std::uint8_t>(texts.size())};
  for (const std::string& text : texts) {
    // The length has to fit into one byte: a text of 300 characters is stored as 255 and its first
    // 255 characters.
    const std::size_t length = std::min<std::size_t>(text.size(), 255);
    bytes.push_back(static_cast<std::uint8_t>(length));
    bytes.insert(bytes.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
  }
  bytes.insert(bytes.end(), fixedPart.begin(), fixedPart.end());
  return bytes;
}

std::array<std::uint8_t, 11> UserFixedPart(std::uint32_t storedKey, std::uint16_t security,
                                           std::int32_t subDate, std::uint8_t attribute) {
  std::array<std::uint8_t, 11> fixed{};
  // The key arrives already encoded; the other values are encoded here. The offsets 0, 4, 6 and 10
  // follow from the widths 4, 2, 4 and 1.
  PutLittleEndian(storedKey, 4, &fixed[0]);
  PutLittleEndian(kit::EncodeNumber(security, 2), 2, &fixed[4]);
  PutLittleEndian(kit::EncodeNumber(static_cast<std::uint32_t>(subDate), 4), 4, &fixed[6]);
  PutLittleEndian(kit::EncodeNumber(attribute, 1), 1, &fixed[10]);
  return fixed;
}

}  // namespace testsupport
