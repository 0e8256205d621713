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
// as for many, so even a small site takes them in large batches. USERS.TVO
// is in name order, which is no order of the site's: the known users of any
// batch lie all over USERS.BBS and USERSPB.BBS, and each batch reads them
// through and dirties their pages again, to be written out once more at its
// commit. A batch as large as the site goes through them once. Its memory
// follows the site, as the name index does, never the size of USERS.TVO; the
// bound keeps it to some tens of MiB and a second or so of work, because a
// request to stop waits for the batch to be committed.
std::size_t BatchUsers(std::int64_t indexEntries) {
  constexpr std::int64_t kFewest = std::int64_t(1) << 16, kMost = std::int64_t(1) << 19;
  return std::size_t(std::clamp(indexEntries, kFewest, kMost));
}

std::uint64_t RunMemoryRequired(std::int64_t indexRecords) {
  return NameIndex::TableBytes(indexRecords) + BatchUsers(indexRecords) * kBatchUserBytes +
         2 * RecordPages::kWindowBytes + kFileBufferBytes + kSmallBytes;
}

}  // namespace converter
