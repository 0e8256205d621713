#pragma once
// Synchronet's ctrl/node.dab: one record of 15 bytes per node. A node whose
// user is online keeps that user's record in memory and writes it back at
// logoff; after his record has changed, the re-read bit in the node's misc
// word makes it read him again first.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/range_lock.h"
#include "platform/record_file.h"

namespace converter::synchronet {

inline constexpr std::size_t kNodeRecordSize = 15;
inline constexpr std::size_t kNodeStatusOffset = 0;
inline constexpr std::size_t kNodeUserOffset = 3;
inline constexpr std::size_t kNodeMiscOffset = 7;
inline constexpr std::uint16_t kNodeReReadUser = 0x40;

// Whether the node record shows `user` online (status 3 or 4).
bool NodeHasUser(std::span<const std::uint8_t> node, std::int32_t user);

// Sets the re-read bit of every node of the open node.dab `nodes` that has
// `user` online, each under its record's lock taken through `locks`. The
// user's record is written by then, so a node record that stays locked past
// the wait is only counted in `missed` for a warning.
struct NodesTold {
  int told = 0;
  int missed = 0;
};
NodesTold TellNodesToReRead(platform::RecordFile& nodes, platform::RangeLocks& locks,
                            std::int32_t user, int waitMilliseconds);

}  // namespace converter::synchronet
