#include "platform/file_copy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/file_operations.h"
#include "platform/io_error.h"
#include "platform/paths.h"
#include "platform/record_file.h"

namespace platform {

namespace {

// Throws IoError, the copy removed, when it fails.
void CopyPrivately(const std::string& dosName, const std::string& copyDosName) {
  constexpr std::int64_t kChunkBytes = 1 << 20;
  RecordFile source;
  source.Assign(dosName);
  if (!source.Reset(1, FileAccess::kReadOnly)) throw IoError(kFileNotFound, HostPath(dosName));
  RecordFile copy;
  copy.Assign(copyDosName);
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
}

// A second link to the file, when it has no other: false where the file
// system makes none, so that a copy is made instead.
bool LinkAlone(const std::string& dosName, const std::string& linkDosName) {
  const std::string from = HostPath(dosName);
  const std::string to = HostPath(linkDosName);
  struct stat st {};
  if (from.empty() || to.empty() || lstat(from.c_str(), &st) != 0) return false;
  if (!S_ISREG(st.st_mode) || st.st_nlink != 1) return false;
  detail::CountFileOperation(to);
  // A name left by an interrupted run: a link to the file, or a copy.
  detail::CountWriteCall();
  if (unlink(to.c_str()) != 0 && errno != ENOENT) throw IoError(kAccessDenied, to);
  detail::CountWriteCall();
  return link(from.c_str(), to.c_str()) == 0;
}

}  // namespace

KeptPrevious::KeptPrevious(const std::string& dosName, std::string keptDosName,
                           std::string tempDosName)
    : kept_(std::move(keptDosName)), temp_(std::move(tempDosName)) {
  linked_ = LinkAlone(dosName, temp_);
  if (!linked_) CopyPrivately(dosName, temp_);
}

KeptPrevious::~KeptPrevious() {
  if (done_) return;
  const std::string temp = HostPath(temp_);
  if (!temp.empty()) unlink(temp.c_str());
}

void KeptPrevious::Keep() {
  done_ = true;
  // ReplaceFile syncs it before the rename and the directory after it.
  ReplaceFile(temp_, kept_, true);
}

void KeptPrevious::MakePrivate() {
  if (!linked_) return;
  // Its only name now: the mode is the kept file's alone.
  const std::string kept = HostPath(kept_);
  detail::CountFileOperation(kept);
  detail::CountWriteCall();
  if (chmod(kept.c_str(), 0600) != 0) throw IoError(kAccessDenied, kept);
}

}  // namespace platform
