#include "converter/run_memory.h"

#include <algorithm>

#include "converter/convert_user.h"
#include "converter/name_index.h"
#include "converter/record_pages.h"

namespace converter {

namespace {

// Seven files, each with a read and a write buffer of 256 KiB.
constexpr std::uint64_t kFileBufferBytes = 7 * 2 * (256 << 10);
// A block of index entries read at once, the compiled file's packets, the
// texts and the screen: what the run takes besides its large pieces.
constexpr std::uint64_t kSmallBytes = 1 << 20;
// Each user of a batch: his decoded packet, his place in the record order
// and the records announced for him in USERS.BBS and USERSPB.BBS (lists that
// grow by doubling, so up to twice their length).
constexpr std::uint64_t kBatchUserBytes = sizeof(PacketUser) + 16 + 2 * 2 * sizeof(std::int32_t);

}  // namespace

// Each commit syncs the five files, which takes about as long for a few users
// as for many, so even a small site takes them in large batches; yet a batch
// is a few MiB at most, never in proportion to the size of USERS.TVO, and no
// more than a fraction of a second's work, because a request to stop waits
// for the batch to be committed.
std::size_t BatchUsers(std::int64_t /*indexEntries*/) {
  return std::size_t(1) << 16;
}

std::uint64_t RunMemoryRequired(std::int64_t indexRecords) {
  return NameIndex::TableBytes(indexRecords) + BatchUsers(indexRecords) * kBatchUserBytes +
         2 * RecordPages::kWindowBytes + kFileBufferBytes + kSmallBytes;
}

}  // namespace converter
