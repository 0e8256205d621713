// SBBSTAVO: the converter of a Synchronet site. So far it looks: --check
// says what a run would meet, writing nothing.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "converter/synchronet/site_check.h"
#include "converter/synchronet/site_settings.h"
#include "kit/program_info.h"
#include "platform/io_error.h"
#include "platform/paths.h"
#include "platform/system.h"

namespace {

constexpr const char* kUsage =
    "usage: sbbstavo --check\n"
    "       sbbstavo --help | --version";

// Statuses 0, 1 and N listed at the end are what main returns below, so the text and those returns
// have to change together.
constexpr const char* kHelp =
    R"(The site converter of the TAVO network for a Synchronet site: it brings
the users of USERS.TVO into the BBS's user base (user/user.tab and
user/name.dat of its data directory). This release only looks.

Options:
  --check   read SBBSTAVO.INI, Synchronet's main.ini and the user base, and
            say what a run would meet: the site and its levels, how deleted
            users' numbers are taken again, whether USERS.TVO is there, the
            number of users and whatever is wrong with the base (cut records,
            names the login would take for another user's); writes nothing

Files:
  SBBSTAVO.INI   the site's settings, in the program's own directory:
                 [site] number, tag, database, log, ctrl, expired_level,
                 new_flags1-4, new_exempt, new_rest; [levels] ranges of the
                 network's security values and their Synchronet levels
  main.ini       Synchronet's settings in the ctrl directory: [dir] data,
                 deldays, [expired] level, [newuser] flags; only read

Exit status:
  0    the site is ready for a run
  1    a setting is missing or wrong, or the user base is not sound
  2    unknown option
  N    a file operation failed: the DOS run-time error number)";

// Adds the line end itself, so callers pass text without one. The result is an exit status: 0 when
// the line was written, 1 when it was not.
int Print(const std::string& line) {
  std::string reason;
  return platform::WriteStandardOutput(line + "\n", reason) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  kit::CommandLine commandLine("sbbstavo", kUsage, kHelp);
  bool checkAsked = false;
  // CLI11 otherwise lets a flag carry a value, as in --check=false; with this such a value is an
  // error.
  commandLine.Options().add_flag("--check", checkAsked)->disable_flag_override();
  // A value here means the command line has been dealt with already, and it becomes the exit
  // status before the site is looked at.
  if (auto answered = commandLine.Read(argc, argv)) return *answered;
  // Stray words are refused even beside --check, so "sbbstavo --check foo" does not run the check.
  if (!checkAsked || !commandLine.Words().empty()) {
    return commandLine.Refuse("only --check is there yet");
  }
  // Has to come before ProgramDirectory() is asked below, since SBBSTAVO.INI is looked for in the
  // program's own directory.
  platform::SetProgramPath(argv[0]);
  try {
    const converter::synchronet::SiteCheck check = converter::synchronet::CheckSite(
        platform::ProgramDirectory() + converter::synchronet::kSettingsFileName);
    // The findings are printed whether or not the site is sound; only the exit status tells the
    // two apart.
    for (const std::string& line : check.lines) Print(line);
    return check.sound ? 0 : 1;
  } catch (const platform::IoError& error) {
    (void)std::fprintf(stderr, "%s\n", error.Report().c_str());
    return error.Code();
  }
}
