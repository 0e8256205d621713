#pragma once
// Run-time input/output errors, numbered as the DOS run time numbered them so
// that the exit code of a failed run means what it always meant.

#include <stdexcept>
#include <string>

namespace platform {

enum DosError : int {
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidFileHandle = 6,
  kInvalidDrive = 15,
  kDiskReadError = 100,   // also a read past the end of a file
  kDiskWriteError = 101,  // also a full disk
  kFileNotAssigned = 102,
  kFileNotOpen = 103,
  kFileNotOpenForInput = 104,
  kFileNotOpenForOutput = 105,
};

// Text of the DOS run time for an error number ("File not found", ...).
std::string DosErrorDescription(int code);

// DOS error number closest to a host errno value.
int DosErrorFromErrno(int err);

class IoError : public std::runtime_error {
 public:
  IoError(int code, std::string file);
  int Code() const { return code_; }
  const std::string& File() const { return file_; }
  // "Runtime error NNN: <description>: <file>"
  std::string Report() const;

 private:
  int code_;
  std::string file_;
};

}  // namespace platform
