#include "converter/converter_help.h"

#include <array>
#include <string_view>

#include "kit/program_info.h"
#include "platform/batch_main.h"

namespace converter {
namespace {

constexpr const char* kUsage =
    "usage: pbtavo [-q | --quiet]\n"
    "       pbtavo --rebuild-index [-q | --quiet]\n"
    "       pbtavo --help | --version";

constexpr const char* kHelp =
    R"(The site converter of the TAVO network. Run at a site whenever a new
USERS.TVO has arrived from the administrator, it brings every user of it into
the site's ProBoard user files in one pass, without questions: new users are
added, known ones refreshed or renewed, users whose subscription has run out
are moved down to the site's basic security, deleted ones marked deleted, and
each gets his password for this site. It shows four counts and appends them
to PBTAVO.LOG. A run that is refused changes no file.

One run at a time: a run holds the directory of PBTAVO.CFG and that of the
user files until it ends, and a second run started meanwhile refuses at once.
The BBS's own nodes take no such lock: run pbtavo while they are down or from
the BBS's maintenance event.

A user base whose index (USERSIDX.BBS) no longer names its user records is
refused before anything is written, since a user would be converted into
another user's record.

Options:
  --rebuild-index  make USERSIDX.BBS anew from USERS.BBS (each entry the
                   checksums of its record's name and alias), under the same
                   lock; no other file is touched, and nothing is converted
  -q, --quiet      for cron: no screen while it runs and, when it ends well,
                   nothing on standard output but its warnings (in yellow on
                   the screen); a refused or failed run still leaves its
                   whole screen; the log is the same

Files:
  PBTAVO.CFG     the site's settings (made with pbtavocf), in the program's
                 own directory: the directory of the path pbtavo was started
                 by, the current directory when started by name through PATH
  SITEKEYS.CFG   this site's line of the site key table, beside PBTAVO.CFG,
                 mode 600
  USERS.TVO      the compiled database, in the settings' TAVO database path
                 (the current directory when it is empty); only read
  USERS.SIG      its signature, beside it: required and checked before any
                 user is read when SITEKEYS.CFG has a SIGNER line
  PBTAVO.SEQ     beside PBTAVO.CFG, mode 600: the sequence number of the last
                 signed USERS.TVO converted here; only a newer one is
                 converted
  CONFIG.PRO     ProBoard's configuration, in the directory named by PB; it
                 names the directory of the user files; only read
  USERS.BBS, USERSPB.BBS, USERSIDX.BBS, USERSXI.BBS, LASTREAD.BBS
                 ProBoard's user files, read and written
  PBTAVO.LOG     the run log, appended to, in the settings' log path (the
                 current directory when it is empty)

Environment:
  PB             ProBoard's directory, where CONFIG.PRO lies
  TAVO_DRIVE_X   the host directory standing for DOS drive X: in the paths
                 of PB, CONFIG.PRO and PBTAVO.CFG (for example TAVO_DRIVE_C
                 for C:); names are matched without regard to letter case
  TAVO_SITEKEYS  path of the site key table instead of the one beside
                 PBTAVO.CFG

Exit status:
  0    the conversion is complete and logged
  1    refused (settings, site key, PB, a file that cannot be opened, a
       damaged user base, a USERS.TVO of another network or release, too
       little memory, another run at the site), or the log path does not
       exist
  2    unknown option
  N    a file operation failed: the DOS run-time error number (2 file not
       found, 3 path not found, 5 access denied, 100 disk read error, 101
       disk write error, ...), reported in one line on standard error

The final screen is printed as text when the run ends, so a run from cron
leaves its record in the mail. See pbtavo(1) and tavo-files(5).)";

}  // namespace

constexpr std::array<std::string_view, 3> kOwnOptions = {
    kRebuildIndexOption, platform::kQuietOptions[0], platform::kQuietOptions[1]};

std::optional<int> AnswerHelpOrVersion(int argc, char** argv) {
  return kit::AnswerProgramInfo(argc, argv, "pbtavo", kUsage, kHelp, kOwnOptions);
}

ConverterPass PassOf(int argc, char** argv) {
  for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--") break;
    if (argument == kRebuildIndexOption) return ConverterPass::kRebuildIndex;
  }
  return ConverterPass::kConvert;
}

}  // namespace converter
