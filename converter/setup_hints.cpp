/*
 * Words the reasons why a file could not be opened or used. SettingsHint, ProBoardHint and
 * OpenHints ask the platform for the reason at the time of the call, put a general phrase where it
 * gives none, and add which setting or directory to look at; the last two functions only word what
 * the caller has found.
 */
#include "converter/setup_hints.h"

#include <algorithm>
#include <optional>

#include "converter/dos_names.h"
#include "formats/bbs_user.h"
#include "platform/paths.h"
#include "platform/system.h"

namespace converter {

namespace {

// The host path is added only when there is one and it differs from the DOS name, so no name is
// shown twice.
std::string Shown(const std::string& dosName) {
  const std::string host = platform::HostPath(dosName);
  return host.empty() || host == dosName ? dosName : dosName + " (" + host + ")";
}

bool IsUserFile(const std::string& dosName) {
  for (const char* name : formats::kUserFileNames) {
    const std::string tail = name;
    // The length test comes first: for a name shorter than the tail the subtraction would wrap
    // round and compare would throw.
    if (dosName.size() >= tail.size() &&
        dosName.compare(dosName.size() - tail.size(), tail.size(), tail) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::string SettingsHint() {
  const std::string directory = platform::ProgramDirectory();
  // No separator is put in, so a directory that is not empty has to end with its own; an empty one
  // leaves the bare name.
  const std::string name = directory + "PBTAVO.CFG";
  std::string why = platform::WhyNotOpenable(name, false);
  if (why.empty()) why = "it could not be opened";
  if (directory.empty()) {
    return "Looked in the current directory: " + why + "; run pbtavocf there to make it";
  }
  return "Looked beside the program, in " + platform::HostPath(directory) + ": " + why +
         "; started by name (through PATH) pbtavo takes the current directory instead";
}

std::string ProBoardHint() {
  const std::optional<std::string> pb = platform::GetEnv("PB");
  // Unset and empty get the same hint, as ReadProBoardConfig refuses both.
  if (!pb || pb->empty()) {
    return "PB is not set: set it to ProBoard's directory, where CONFIG.PRO lies (PB='C:\\PB' "
           "with TAVO_DRIVE_C, or a host path)";
  }
  const std::string config = InDirectory(*pb, "CONFIG.PRO");
  std::string why = platform::WhyNotOpenable(config, false);
  if (why.empty()) why = "it could not be opened";
  return "PB is " + *pb + "; " + Shown(config) + ": " + why;
}

std::vector<std::string> OpenHints(const std::vector<platform::RecordFile*>& files) {
  std::vector<std::string> lines;
  std::vector<std::string> userFileReasons;
  for (platform::RecordFile* file : files) {
    // Files that are open get no line, so the hints have to be asked for before the files are
    // closed.
    if (file->IsOpen()) continue;
    const bool userFile = IsUserFile(file->Name());
    std::string why = platform::WhyNotOpenable(file->Name(), userFile);
    if (why.empty()) why = "it could not be opened";
    if (userFile) userFileReasons.push_back(why);
    lines.push_back(Shown(file->Name()) + ": " + why + "; " +
                    (userFile ? "CONFIG.PRO names the user files' directory"
                              : "the TAVO database path of PBTAVO.CFG (pbtavocf) names its "
                                "directory"));
  }
  // An unmapped drive fails all five alike: said once.
  if (userFileReasons.size() == formats::kUserFileCount &&
      std::all_of(userFileReasons.begin(), userFileReasons.end(),
                  [&](const std::string& why) { return why == userFileReasons.front(); })) {
    // The user files' lines are known only by the words CONFIG.PRO written into them above, so
    // both texts have to change together. The joint line holds the same words and is therefore
    // added after the erasing.
    std::erase_if(lines, [](const std::string& line) {
      return line.find("CONFIG.PRO") != std::string::npos;
    });
    lines.push_back("The user files: " + userFileReasons.front() +
                    "; CONFIG.PRO names the user files' directory");
  }
  return lines;
}

std::string IncorrectDatabaseHint(const std::string& dosName) {
  return Shown(dosName) +
         ": compiled by the tavomgr of another network or release (its product tag or build "
         "date is not this pbtavo's); the administrator compiles with the release the sites "
         "run";
}

// A whole line with its own ERROR mark, where the hints above come without one.
std::string NotCompiledLine(const std::string& dosName) {
  return "ERROR: " + Shown(dosName) +
         " is not a compiled users file of this network; compile one with tavomgr";
}

}  // namespace converter
