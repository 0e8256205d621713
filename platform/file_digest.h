#pragma once
// A digest of files as they stand, to tell later whether any of them has
// changed: BLAKE2b (libsodium's generic hash), 32 bytes. A file stamped by
// StampedDigestOfFiles is taken by where it is and its size and modification
// time, which any later write changes; hashing every byte of a large site's
// files would cost more than the run that wrote them. A file whose stamp did
// not hold (not its owner's, a file system of coarse times) is taken by its
// size and the digests of its pieces of 1 MiB, hashed side by side.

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

// The files' modification times set to a mark of their own within the second
// they show (a time no later write gives them), then their digest.
FileDigest StampedDigestOfFiles(const std::vector<std::string>& dosNames);

}  // namespace platform
