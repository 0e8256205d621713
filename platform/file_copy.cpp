#include "platform/file_copy.h"

#include <algorithm>
#include <vector>

#include "platform/io_error.h"
#include "platform/paths.h"
#include "platform/record_file.h"

namespace platform {

void KeepPrivateCopy(const std::string& dosName, const std::string& copyDosName,
                     const std::string& tempDosName) {
  constexpr std::int64_t kChunkBytes = 1 << 20;
  RecordFile source;
  source.Assign(dosName);
  if (!source.Reset(1, FileAccess::kReadOnly)) throw IoError(kFileNotFound, HostPath(dosName));
  RecordFile copy;
  copy.Assign(tempDosName);
  try {
    copy.CreatePrivate(1);
    std::vector<std::uint8_t> chunk;
    for (std::int64_t left = source.ByteSize(); left > 0;) {
      chunk.resize(std::size_t(std::min(left, kChunkBytes)));
      source.ReadBlock(chunk);
      copy.WriteBlock(chunk);
      left -= std::int64_t(chunk.size());
    }
    source.Close();
    copy.Close();
  } catch (const IoError&) {
    try {
      copy.Close();
      copy.Erase();
    } catch (const IoError&) {
    }
    throw;
  }
  // ReplaceFile syncs it before the rename; mode 600 as it was made.
  ReplaceFile(tempDosName, copyDosName, true);
}

}  // namespace platform
