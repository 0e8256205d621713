#pragma once
// pbtavo --rebuild-index: USERSIDX.BBS made again from USERS.BBS, for a base
// whose index no longer names its records (a crash of the BBS, a copy gone
// wrong), which the converter refuses to write through. Only the index is
// written, whole or not at all: a new file beside it, synced, renamed over
// it.

#include <cstdint>
#include <string>

namespace converter {

// The temporary file of the rebuild, in the user files' directory.
inline constexpr const char* kIndexTempName = "PBTAVOIX.TMP";

struct IndexRebuild {
  std::int64_t entries = 0;  // in the rebuilt index
  std::int64_t changed = 0;  // entries that differ from the old index, or were not in it
  std::int64_t dropped = 0;  // entries of the old index beyond the last record
};

// Rebuilds the index of the user files in `userFilesPath`; the index is left
// as it was when no entry changes. False when USERS.BBS cannot be opened.
bool RebuildIndex(const std::string& userFilesPath, IndexRebuild& result);

// The whole pass, under the site lock: exit code 0 when the index is sound
// now, 1 when the pass was refused.
int RunIndexRebuild();

}  // namespace converter
