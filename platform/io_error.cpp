/*
 * Translates between host errno values, DOS error numbers and their texts, and builds the
 * exception that carries them. The message is put together once, in the constructor, so what() and
 * Report() give the same line.
 */
#include "platform/io_error.h"

#include <cerrno>

namespace platform {

std::string DosErrorDescription(int code) {
  switch (code) {
    case 2:
      return "File not found";
    case 3:
      return "Path not found";
    case 4:
      return "Too many open files";
    case 5:
      return "File access denied";
    case 6:
      return "Invalid file handle";
    case 12:
      return "Invalid file access code";
    case 15:
      return "Invalid drive number";
    case 16:
      return "Cannot remove current directory";
    case 17:
      return "Cannot rename across drives";
    case 100:
      return "Disk read error";
    case 101:
      return "Disk write error";
    case 102:
      return "File not assigned";
    case 103:
      return "File not open";
    case 104:
      return "File not open for input";
    case 105:
      return "File not open for output";
    case 106:
      return "Invalid numeric format";
    default:
      return "Input/output error";
  }
}

int DosErrorFromErrno(int err) {
  switch (err) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EBADF:
      return kInvalidFileHandle;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskWriteError;
    // The direction is not known here; TransferErrorCode makes this a write error when writing.
    case EIO:
      return kDiskReadError;
    // 17 has no enumerator, but DosErrorDescription has its text.
    case EXDEV:
      return 17;
    default:
      return kAccessDenied;  // EACCES, EPERM, EROFS, EISDIR, EEXIST, EBUSY, ...
  }
}

// The base class is initialized before the members, so the message copies `file` before it is
// moved from. Code 2 with "A.DAT" gives "Runtime error 2: File not found: A.DAT".
IoError::IoError(int code, std::string file)
    : std::runtime_error("Runtime error " + std::to_string(code) + ": " +
                         DosErrorDescription(code) + ": " + file),
      code_(code),
      file_(std::move(file)) {}

std::string IoError::Report() const {
  return what();
}

}  // namespace platform
