#pragma once
// A digest of what files hold, to tell later whether any byte of them has
// changed: BLAKE2b (libsodium's generic hash), 32 bytes, of each file's size
// and the BLAKE2b digests of its pieces of 1 MiB, which are hashed side by
// side.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

using FileDigest = std::array<std::uint8_t, 32>;

// Of the files of the DOS names in turn, each with its size, and a missing
// one as missing, so that no two different sets of files share a digest.
// A file that is there but cannot be read throws IoError.
FileDigest DigestOfFiles(const std::vector<std::string>& dosNames);

}  // namespace platform
