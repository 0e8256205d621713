#pragma once
// Names are formed as the DOS programs formed them ("DIR" + "\" + "NAME.EXT")
// and turned into host paths here, in one place.

#include <string>
#include <vector>

namespace platform {

// Backslashes become "/"; a drive prefix "X:" is replaced by the directory in
// the environment variable TAVO_DRIVE_X (without it the path stays unusable);
// each component that does not exist as written is matched case-insensitively
// against the existing entries of its directory. Components that match nothing
// keep their spelling, so a file about to be created keeps the given name.
std::string HostPath(const std::string& dosPath);

// Remembers argv[0]; ProgramDirectory() is it up to and including the last "/"
// (or "\"), empty when it has none.
void SetProgramPath(const std::string& argv0);
std::string ProgramDirectory();

bool FileExists(const std::string& dosPath);  // a regular file
bool DirectoryExists(const std::string& dosPath);
// The names in the directory of the DOS path, "." and ".." left out, in
// byte order; none when it cannot be read.
std::vector<std::string> DirectoryNames(const std::string& dosPath);

// What the name itself is, a symbolic link not followed: whether anything
// (a dangling link included) already takes the name, and what.
enum class EntryKind { kNone, kRegular, kDirectory, kLink, kOther };
EntryKind GetEntryKind(const std::string& dosPath);

// What a secret file's checks need to know of it (stat follows links).
struct FileInfo {
  bool exists = false;
  bool regular = false;
  unsigned permissions = 0;  // the nine rwx bits of owner, group and others
  unsigned owner = 0;        // user id
};
FileInfo GetFileInfo(const std::string& dosPath);

// Why a file of the DOS name cannot be opened (for writing too when
// `forWriting`), in words a user can act on, the host path included: its
// drive letter has no TAVO_DRIVE_X, it is not there (or its directory is
// not), it is not a regular file, it may not be read or written. Empty when
// nothing of these is the cause.
std::string WhyNotOpenable(const std::string& dosPath, bool forWriting);

// Whether standard output is the file of the DOS name itself (the same file,
// by device and inode), as after "> FILE" in the shell that started us: the
// shell has then emptied it before the program ran.
bool StandardOutputIs(const std::string& dosPath);

}  // namespace platform
