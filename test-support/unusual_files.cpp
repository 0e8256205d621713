/*
 * Builds odd directory entries for tests, describes what a directory holds, and runs shell
 * commands whose outcome a test inspects. DirectoryContents walks a tree and labels each entry
 * through EntryDescription, so two snapshots compare as plain strings. WithReadOnlyFiles only
 * composes a command line; nothing is mounted until that line is run, as ReadOnlyMountsAvailable
 * does with its probe through RunCommand. ShellQuoted carries paths and whole scripts intact
 * through the nested shells these command lines need.
 */
#include "test-support/unusual_files.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "test-support/temp_directory.h"

namespace testsupport {

namespace fs = std::filesystem;

std::string SpecialFileName(SpecialFile kind) {
  switch (kind) {
    case SpecialFile::kFifo:
      return "FIFO";
    case SpecialFile::kDirectory:
      return "directory";
    case SpecialFile::kDevice:
      return "device";
  }
  return "?";
}

void PrintTo(SpecialFile kind, std::ostream* out) {
  *out << SpecialFileName(kind);
}

// A path that is already taken gives false too, since none of the three calls replaces an entry.
// The umask still cuts down the modes asked for.
bool MakeSpecialFile(const std::string& path, SpecialFile kind) {
  switch (kind) {
    case SpecialFile::kFifo:
      return mkfifo(path.c_str(), 0666) == 0;
    case SpecialFile::kDirectory:
      return mkdir(path.c_str(), 0777) == 0;
    case SpecialFile::kDevice:
      return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  }
  return false;
}

std::string EntryDescription(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return "missing";
  if (S_ISREG(st.st_mode)) return "file";
  if (S_ISDIR(st.st_mode)) return "directory";
  if (S_ISFIFO(st.st_mode)) return "FIFO";
  if (S_ISCHR(st.st_mode)) return "device";
  if (S_ISLNK(st.st_mode)) return "link to " + fs::read_symlink(path).string();
  return "other";
}

std::string DirectoryContents(const std::string& directory) {
  std::vector<std::string> entries;
  std::error_code error;
  // The error_code forms end the walk instead of throwing, so a directory that cannot be opened
  // yields an empty string. Links to directories are listed but not entered.
  for (fs::recursive_directory_iterator it(directory, error), end; !error && it != end;
       it.increment(error)) {
    const std::string path = it->path().string();
    std::string entry =
        fs::relative(it->path(), directory).string() + ": " + EntryDescription(path);
    struct stat st;
    // The suffix test keeps FIFOs and devices from being opened; reading a FIFO that has no writer
    // would block the test.
    if (entry.ends_with(": file") && lstat(path.c_str(), &st) == 0) {
      char mode[8];
      (void)std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
      entry += std::string(" ") + mode + " [" + ReadFileBytes(path) + "]";
    }
    entries.push_back(entry);
  }
  // Directory iteration has no fixed order; without the sort two snapshots of the same tree could
  // differ.
  std::sort(entries.begin(), entries.end());
  std::string contents;
  for (const std::string& entry : entries) contents += entry + "\n";
  return contents;
}

std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  // A quote cannot be escaped inside single quotes, so it closes the word, adds an escaped quote
  // and opens the word again: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

ShellOutcome Shell(const std::string& command) {
  ShellOutcome outcome;
  std::FILE* pipe = popen((command + " </dev/null 2>&1").c_str(), "r");
  if (!pipe) return outcome;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) outcome.output += buffer;
  const int status = pclose(pipe);
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

CommandOutcome RunCommand(const std::string& command, int seconds) {
  TempDirectory scratch;
  const std::string out = scratch / "stdout", err = scratch / "stderr";
  // KILL, so that a program that holds back TERM cannot keep the test waiting.
  const std::string limited = "timeout -s KILL " + std::to_string(seconds) + " sh -c " +
                              ShellQuoted(command) + " > " + ShellQuoted(out) + " 2> " +
                              ShellQuoted(err) + " < /dev/null";
  const int status = std::system(limited.c_str());
  CommandOutcome outcome;
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // With -s KILL a timeout shows as 137, otherwise as 124. A command that itself exits with either
  // number is therefore reported as hung as well.
  outcome.hung = outcome.exitCode == 128 + 9 || outcome.exitCode == 124;
  outcome.out = ReadFileBytes(out);
  outcome.err = ReadFileBytes(err);
  return outcome;
}

namespace {

std::string Unshare() {
  // Root has its own mount namespaces; another user gets them inside a user
  // namespace of its own.
  return geteuid() == 0 ? "unshare -m" : "unshare -r -m";
}

}  // namespace

std::string WithReadOnlyFiles(const std::vector<std::string>& paths, const std::string& command) {
  std::string script;
  for (const std::string& path : paths) {
    const std::string p = ShellQuoted(path);
    // Binding the path onto itself makes it a mount point, which the remount can then turn
    // read-only without touching the rest of its file system. The && chain keeps the command from
    // running when a mount fails.
    script.append("mount --bind ").append(p).append(" ").append(p);
    script.append(" && mount -o remount,bind,ro ").append(p).append(" ").append(p).append(" && ");
  }
  script += command;
  return Unshare() + " sh -c " + ShellQuoted(script);
}

bool ReadOnlyMountsAvailable() {
  TempDirectory dir;
  const std::string probe = dir / "probe";
  WriteFileBytes(probe, "x");
  // Mounted read-only the write must fail, and the file must stay as it was.
  const CommandOutcome outcome = RunCommand(
      WithReadOnlyFiles({probe}, "! (echo y >> " + ShellQuoted(probe) + ") 2>/dev/null"), 20);
  return outcome.exitCode == 0 && ReadFileBytes(probe) == "x";
}

}  // namespace testsupport
