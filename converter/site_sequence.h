#pragma once
// PBTAVO.SEQ beside PBTAVO.CFG: the sequence number of the last signed
// compiled file converted at this site, one decimal line. A signed file is
// converted only when its sequence is greater, so an old genuine file sent
// again cannot undo the administrator's later changes. Kept under the rules
// of the site key table (owner only): whoever could lower it could replay.

#include <cstdint>
#include <optional>
#include <string>

namespace converter {

inline constexpr char kSequenceFileName[] = "PBTAVO.SEQ";

// The file in the program's own directory.
std::string SequenceFilePath();

// The last sequence converted here; 0 when nothing signed was converted yet
// (no PBTAVO.SEQ). Nothing, with `error` set to one line naming the file and
// the fix, when the file is refused by the rules, cannot be read or is
// damaged.
std::optional<std::int64_t> ReadSiteSequence(std::string& error);

// Puts `sequence` (0 and up) in place durably: written whole beside the old
// file, synced, renamed over it, the directory synced; readable by its owner
// only. A failure is a platform::IoError.
void WriteSiteSequence(std::int64_t sequence);

}  // namespace converter
