#pragma once
// Shared by the file classes of this folder: the counting fault seam and the
// mapping of a failed host call to the DOS error the programs report.

#include <sys/stat.h>

#include <string>

namespace platform::detail {

// Opens an existing file with `flags` only when it is a regular file (a
// symbolic link is judged by its target, and refused with O_NOFOLLOW). A FIFO
// or a device is never waited on: it is opened without blocking, found out
// and closed, as is a directory. Gives the descriptor, blocking again, and
// its status; or -1 with errno set (EACCES for what is not a regular file).
int OpenRegularFile(const std::string& hostPath, int flags, struct stat& status);

// Creates a file that did not exist, in one step and never through a link,
// after removing a stale regular file or symbolic link of the name (a link
// is removed, never followed). Any other entry of the name is refused. Gives
// the descriptor, open for reading and writing, or -1 with errno set.
int CreateFresh(const std::string& hostPath, unsigned permissions);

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
