#pragma once
// What a hostile or unlucky directory may hold where a program expects a
// file: symbolic links, FIFOs, directories and device nodes; and a way to run
// a program with some files on a read-only mount, where any attempt to open
// them for writing fails even for root.

#include <ostream>
#include <string>
#include <vector>

namespace testsupport {

enum class SpecialFile { kFifo, kDirectory, kDevice };

// "FIFO", "directory", "device".
std::string SpecialFileName(SpecialFile kind);
// For the parameters of tests, which would show the bytes of the value.
void PrintTo(SpecialFile kind, std::ostream* out);

// Makes `path` a FIFO, an empty directory or a character device (the null
// device, made by mknod, which takes root). False when this host does not
// allow it; the caller then skips.
bool MakeSpecialFile(const std::string& path, SpecialFile kind);

// The kind of the entry itself, a link not followed: "missing", "file",
// "directory", "link to <target>", "FIFO", "device", "other"; for a test's
// "still as it was" checks.
std::string EntryDescription(const std::string& path);

// Every entry of `directory` and below it, in name order, with its kind and,
// for a file, its mode and its bytes: equal before and after a run when the
// run changed nothing there.
std::string DirectoryContents(const std::string& directory);

// The outcome of a command run through the shell with a time limit: a run
// still going after `seconds` is killed and reported as hung.
struct CommandOutcome {
  int exitCode = -1;
  bool hung = false;
  std::string out, err;
};
CommandOutcome RunCommand(const std::string& command, int seconds = 20);

// A shell command run with standard input from /dev/null (so not a terminal)
// and standard error merged into its output.
struct ShellOutcome {
  std::string output;
  int exitCode = -1;
};
ShellOutcome Shell(const std::string& command);

// Whether RunWithReadOnlyFiles can work here (a private mount namespace with
// bind mounts).
bool ReadOnlyMountsAvailable();
// `command` run in a private mount namespace in which each of `paths` (files
// or directories) is bound read-only onto itself.
std::string WithReadOnlyFiles(const std::vector<std::string>& paths, const std::string& command);

// A shell word for `text`.
std::string ShellQuoted(const std::string& text);

}  // namespace testsupport
