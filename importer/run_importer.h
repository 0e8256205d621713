#pragma once
// RA2TAVO: merges USERS.TDB and a Remote Access or ProBoard USERS.BBS of the
// current directory into USERS.NEW, in one pass without questions.

#include <cstdint>
#include <functional>

#include "platform/system.h"

namespace importer {

inline constexpr const char* kOutputName = "USERS.NEW";
// USERS.NEW is written here first and renamed into place when complete.
inline constexpr const char* kOutputTempName = "USERSNEW.TMP";

// Bytes a run takes to hold `records` users of both input files: each user's
// entry and his share of the name order, and the files' buffers.
std::uint64_t ImportMemoryNeeded(std::int64_t records);

struct ImporterOptions {
  // Measured once at start; the memory check and bar are taken against it.
  std::function<std::uint64_t()> freeMemory = platform::FreeMemory;
};

// 0 after "Done!", 1 after a refusal (a missing USERS.BBS, too little memory,
// a USERS.TDB that is there but cannot be opened). Failing reads and writes
// throw platform::IoError.
int RunImporter(const ImporterOptions& options = {});

}  // namespace importer
