#include "converter/synchronet/node_dab.h"

#include <array>

#include "platform/bytes.h"
#include "platform/range_lock.h"
#include "platform/record_file.h"

namespace converter::synchronet {

bool NodeHasUser(std::span<const std::uint8_t> node, std::int32_t user) {
  if (node.size() < kNodeRecordSize) return false;
  const std::uint8_t status = node[kNodeStatusOffset];
  return (status == 3 || status == 4) && platform::GetU16(node, kNodeUserOffset) == user;
}

NodesTold TellNodesToReRead(const std::string& nodeDab, std::int32_t user, int waitMilliseconds) {
  platform::RecordFile file;
  file.Assign(nodeDab);
  NodesTold result;
  if (!file.Reset(kNodeRecordSize)) return result;
  std::array<std::uint8_t, kNodeRecordSize> node{};
  const std::int64_t nodes = file.FileSize();
  for (std::int64_t n = 0; n < nodes; ++n) {
    file.Seek(n);
    file.Read(node);
    if (!NodeHasUser(node, user)) continue;
    platform::RangeLock lock;
    const std::int64_t at = n * std::int64_t(kNodeRecordSize);
    if (lock.Lock(nodeDab, at, kNodeRecordSize, platform::LockMode::Exclusive, waitMilliseconds) ==
        platform::LockResult::Busy) {
      ++result.missed;
      continue;
    }
    // What the node wrote while we waited counts, not what was read before.
    file.Refresh();
    file.Seek(n);
    file.Read(node);
    if (!NodeHasUser(node, user)) continue;
    platform::PutU16(node, kNodeMiscOffset,
                     std::uint16_t(platform::GetU16(node, kNodeMiscOffset) | kNodeReReadUser));
    file.Seek(n);
    file.Write(node);
    file.Flush();
    ++result.told;
  }
  file.Close();
  return result;
}

}  // namespace converter::synchronet
