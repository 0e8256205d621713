#pragma once
// USERS.TVO put together the slow, plain way, byte by byte as the format
// describes it: what the tests hold the compile's and the converter's fast
// writers and readers to, and how they write files of their own making.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace testsupport {

// One packet on disk: the text count, each text behind its length byte (cut
// to 255 characters), then the fixed part.
std::vector<std::uint8_t> PacketBytes(const std::vector<std::string>& texts,
                                      std::span<const std::uint8_t> fixedPart = {});

// The 11 bytes behind a user packet's name: the key's four bytes as
// USERS.TDB stores them, then EncodeNumber of the security (2 bytes), of the
// subscription end (4) and of the update action (1).
std::array<std::uint8_t, 11> UserFixedPart(std::uint32_t storedKey, std::uint16_t security,
                                           std::int32_t subDate, std::uint8_t attribute);

}  // namespace testsupport
