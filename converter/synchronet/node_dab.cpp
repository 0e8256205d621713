/*
 * Finds the nodes where a user is online and marks them to read him again. One unlocked read of
 * the whole file picks the candidates; each is then locked, read afresh and changed only if the
 * user is still there.
 */
#include "converter/synchronet/node_dab.h"

#include <array>
#include <vector>

#include "platform/bytes.h"

namespace converter::synchronet {

bool NodeHasUser(std::span<const std::uint8_t> node, std::int32_t user) {
  if (node.size() < kNodeRecordSize) return false;
  const std::uint8_t status = node[kNodeStatusOffset];
  return (status == 3 || status == 4) && platform::GetU16(node, kNodeUserOffset) == user;
}

NodesTold TellNodesToReRead(platform::RecordFile& nodes, platform::RangeLocks& locks,
                            std::int32_t user, int waitMilliseconds) {
  NodesTold result;
  std::vector<std::uint8_t> all;
  // One read of every node: the nodes change all the time, and are few.
  nodes.Refresh();
  const std::int64_t count = nodes.FileSize();
  all.resize(std::size_t(count) * kNodeRecordSize);
  nodes.Seek(0);
  if (count > 0) nodes.ReadBlock(all);
  std::array<std::uint8_t, kNodeRecordSize> node{};
  for (std::int64_t n = 0; n < count; ++n) {
    const auto at = std::size_t(n) * kNodeRecordSize;
    if (!NodeHasUser(std::span(all).subspan(at, kNodeRecordSize), user)) continue;
    // Locks count in bytes while Seek counts in records: for n = 2 the lock starts at byte 30.
    const std::int64_t offset = n * std::int64_t(kNodeRecordSize);
    if (locks.Lock(offset, kNodeRecordSize, platform::LockMode::Exclusive, waitMilliseconds) ==
        platform::LockResult::Busy) {
      ++result.missed;
      continue;
    }
    // What the node wrote while we waited counts, not what was read before.
    nodes.Refresh();
    nodes.Seek(n);
    nodes.Read(node);
    if (NodeHasUser(node, user)) {
      // The OR keeps the other bits of the word: 0x0001 becomes 0x0041.
      platform::PutU16(node, kNodeMiscOffset,
                       std::uint16_t(platform::GetU16(node, kNodeMiscOffset) | kNodeReReadUser));
      nodes.Seek(n);
      nodes.Write(node);
      // Flushed before the unlock, so that whoever locks the record next finds the bit in the
      // file.
      nodes.Flush();
      ++result.told;
    }
    locks.Unlock(offset, kNodeRecordSize);
  }
  return result;
}

}  // namespace converter::synchronet
