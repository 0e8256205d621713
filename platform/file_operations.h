#pragma once
// Shared by the file classes of this folder: the counting fault seam and the
// mapping of a failed host call to the DOS error the programs report.

#include <string>

namespace platform::detail {

// Counts one file operation on `file`; throws the planned IoError when this
// is the operation FailFileOperationAfter chose.
void CountFileOperation(const std::string& file);

// Counts one system call that changes a file or a directory (write,
// allocate, truncate, sync, create, rename, unlink), just before it is made.
// With TAVO_EXIT_AT_WRITE=n in the environment the nth of them is
// never made: the process ends there with status kExitAtWriteStatus, as a
// kill or a power cut would end it, so that tests can see what a run leaves
// behind at every step.
void CountWriteCall();

// The DOS error for a failed open or create of `hostPath` with `err`: a
// missing directory on the way is "path not found", an unmapped drive letter
// (empty host path) an invalid drive.
int OpenErrorCode(const std::string& hostPath, int err);

// The error for a failed read or write: host errors that have no closer
// meaning become the disk read or disk write error.
int TransferErrorCode(int err, bool writing);

// Name shown in a report: the host path once the name maps to one.
std::string ReportName(const std::string& dosName, const std::string& hostPath);

}  // namespace platform::detail
