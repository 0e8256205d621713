#pragma once
// What one run of the converter holds in memory, so that the memory check
// compares the free memory with the run's real needs: a site too large for
// the machine (or for the limits it runs under) is told so before anything
// is written, instead of ending in a failed allocation half-way.

#include <cstddef>
#include <cstdint>

namespace converter {

// Users converted together in record order. As many as the site has users
// (so that each part of its files is read and written once), within bounds:
// never so few that the syncs of the commits weigh, never so many that the
// batch is more than some tens of MiB or a stop waits long. Memory so
// follows the index, never the size of USERS.TVO.
std::size_t BatchUsers(std::int64_t indexEntries);

// Bytes a run allocates for a site whose USERSIDX.BBS holds `indexRecords`
// entries: the name index, one batch of users and the files' buffers, and
// the `compiledBytes` of USERS.TVO it holds whole.
std::uint64_t RunMemoryRequired(std::int64_t indexRecords, std::uint64_t compiledBytes = 0);

}  // namespace converter
