/*
 * Turns DOS names into host paths and answers questions about the files behind them. The file
 * queries go through HostPath, which maps the drive letter and then settles the spelling of one
 * component after another. An empty host path marks an unmapped drive or an empty name, and the
 * queries test for it before they use the path. Environment and directories are read afresh on
 * each call, so an answer holds only for that moment. The one state kept is the program path,
 * which must be set before ProgramDirectory can tell anything.
 */
#include "platform/paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

namespace platform {

namespace {

std::string ProgramPath;

// ASCII letters only, whatever the locale: bytes above 127 compare as they are.
char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

// The sizes are compared first because std::equal would otherwise read past the end of a shorter
// `b`.
bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiUpper(x) == AsciiUpper(y);
         });
}

// lstat, so that a dangling link counts as an entry and keeps its name as written.
bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The entry of `directory` that spells `name` in another case. When several
// do (a case-sensitive directory may hold both), the upper-case one wins, as
// that is the one the programs themselves create; otherwise the first in
// byte order, so the choice never depends on the directory's order.
std::string FindIgnoringCase(const std::string& directory, const std::string& name) {
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return {};
  std::vector<std::string> matches;
  while (dirent* entry = readdir(dir)) {
    std::string candidate = entry->d_name;
    if (SameIgnoringCase(candidate, name)) matches.push_back(candidate);
  }
  closedir(dir);
  if (matches.empty()) return {};
  std::sort(matches.begin(), matches.end());
  for (const std::string& m : matches) {
    // Digits and punctuation pass as upper case. Of "DATA.1", "Data.1" and "data.1" the first is
    // taken; without it, "Data.1", as 'D' sorts before 'd'.
    if (std::all_of(m.begin(), m.end(), [](char c) { return AsciiUpper(c) == c; })) return m;
  }
  return matches.front();
}

// Empty parts are dropped: "/a//b/" gives "a" and "b". The outer slashes are lost here, so
// HostPath notes them beforehand.
std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    if (c == '/') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

// Replaces "X:" by the drive's directory; false when the drive is not mapped.
bool MapDrive(std::string& path) {
  if (path.size() < 2 || path[1] != ':' || !std::isalpha(static_cast<unsigned char>(path[0]))) {
    return true;
  }
  std::string variable = std::string("TAVO_DRIVE_") + AsciiUpper(path[0]);
  const char* root = std::getenv(variable.c_str());
  // An empty variable counts as unset; otherwise "C:\X" would land in the host's root directory.
  if (root == nullptr || *root == '\0') return false;
  // With the root "/srv/dos", "C:/DATA" becomes "/srv/dos//DATA"; the doubled slash goes when
  // HostPath splits the path.
  path = std::string(root) + "/" + path.substr(2);
  return true;
}

}  // namespace

// Backslashes are turned before the drive is mapped, so one inside the drive's own directory name
// stays. With C mapped to "/srv/dos", which holds "data" but no "DATA", "C:\DATA\New.txt" gives
// "/srv/dos/data/New.txt" when nothing there matches the last part.
std::string HostPath(const std::string& dosPath) {
  std::string path = dosPath;
  std::replace(path.begin(), path.end(), '\\', '/');
  if (!MapDrive(path)) return {};
  if (path.empty()) return path;

  bool absolute = path.front() == '/';
  bool trailingSlash = path.back() == '/';
  std::string result = absolute ? "/" : "";
  bool lookUp = true;  // stops at the first component that does not exist
  for (const std::string& part : Components(path)) {
    std::string spelled = part;
    std::string candidate = result + part;
    if (lookUp && part != "." && part != ".." && !Exists(candidate)) {
      std::string found = FindIgnoringCase(result, part);
      if (found.empty()) {
        // Nothing can exist below a missing component, so the rest is taken as written without
        // scanning directories.
        lookUp = false;
      } else {
        spelled = found;
      }
    }
    // The slash after each component makes `result` the directory prefix for the next lookup.
    result += spelled + "/";
  }
  // The size test keeps a lone "/" from becoming an empty path.
  if (!trailingSlash && result.size() > 1) result.pop_back();
  return result;
}

void SetProgramPath(const std::string& argv0) {
  ProgramPath = argv0;
}

std::string ProgramDirectory() {
  std::size_t last = ProgramPath.find_last_of("/\\");
  return last == std::string::npos ? std::string() : ProgramPath.substr(0, last + 1);
}

// Any failure of stat, not just a missing file, leaves the defaults, with `exists` false.
FileInfo GetFileInfo(const std::string& dosPath) {
  FileInfo info;
  std::string host = HostPath(dosPath);
  struct stat st;
  if (host.empty() || stat(host.c_str(), &st) != 0) return info;
  info.exists = true;
  info.regular = S_ISREG(st.st_mode);
  info.permissions = st.st_mode & 0777;
  info.owner = st.st_uid;
  return info;
}

bool FileExists(const std::string& dosPath) {
  return GetFileInfo(dosPath).regular;
}

bool DirectoryExists(const std::string& dosPath) {
  std::string host = HostPath(dosPath);
  struct stat st;
  return !host.empty() && stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> DirectoryNames(const std::string& dosPath) {
  const std::string host = HostPath(dosPath);
  std::vector<std::string> names;
  // An empty name means the current directory, but an empty host path from a name that is not
  // empty is an unmapped drive, which must not list the current directory instead.
  if (host.empty() && !dosPath.empty()) return names;
  DIR* dir = opendir(host.empty() ? "." : host.c_str());
  if (dir == nullptr) return names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

EntryKind GetEntryKind(const std::string& dosPath) {
  std::string host = HostPath(dosPath);
  struct stat st;
  // kNone also covers an unmapped drive and an lstat that failed for another reason.
  if (host.empty() || lstat(host.c_str(), &st) != 0) return EntryKind::kNone;
  if (S_ISREG(st.st_mode)) return EntryKind::kRegular;
  if (S_ISDIR(st.st_mode)) return EntryKind::kDirectory;
  if (S_ISLNK(st.st_mode)) return EntryKind::kLink;
  return EntryKind::kOther;
}

std::string WhyNotOpenable(const std::string& dosPath, bool forWriting) {
  if (dosPath.size() >= 2 && dosPath[1] == ':' &&
      std::isalpha(static_cast<unsigned char>(dosPath[0]))) {
    std::string mapped = dosPath;
    // Tried on a copy just for the verdict: HostPath would give an empty string without saying
    // why.
    if (!MapDrive(mapped)) {
      const char drive = AsciiUpper(dosPath[0]);
      return std::string("drive ") + drive + ": has no host directory; set TAVO_DRIVE_" + drive +
             " to the directory the DOS emulator mounts as " + drive + ":";
    }
  }
  std::string host = HostPath(dosPath);
  // Said as a path from the root: the current directory is what a new user
  // most often gets wrong.
  if (!host.empty() && host.front() != '/') {
    std::string here(4096, '\0');
    // When getcwd fails, the relative path is reported as it is.
    if (getcwd(here.data(), here.size()) != nullptr) {
      here.resize(here.find('\0'));
      host = here + "/" + host;
    }
  }
  struct stat st {};
  if (stat(host.c_str(), &st) != 0) {
    const std::size_t slash = host.find_last_of('/');
    // The slash is kept, so that for "/x.db" the directory is "/" and not an empty string.
    const std::string directory = slash == std::string::npos ? "." : host.substr(0, slash + 1);
    struct stat dir {};
    if (stat(directory.c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode)) {
      return "not found: its directory " + directory + " does not exist";
    }
    return "not found (looked for " + host + ")";
  }
  if (!S_ISREG(st.st_mode)) return host + " is not a regular file";
  // access judges by the real user id, not the effective one.
  if (access(host.c_str(), forWriting ? (R_OK | W_OK) : R_OK) != 0) {
    return std::string("no permission to ") + (forWriting ? "read and write " : "read ") + host +
           " for this user";
  }
  return {};
}

bool StandardOutputIs(const std::string& dosPath) {
  const std::string host = HostPath(dosPath);
  struct stat out {
  }, file{};
  if (host.empty() || fstat(STDOUT_FILENO, &out) != 0 || stat(host.c_str(), &file) != 0) {
    return false;
  }
  // Inode numbers are unique only within one device, so both must match; another hard link to the
  // file matches too.
  return out.st_dev == file.st_dev && out.st_ino == file.st_ino;
}

}  // namespace platform
