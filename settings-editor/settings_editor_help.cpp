/*
 * Answers the command line before any screen is opened. The two texts below go to kit::CommandLine
 * together with the program's name, and the answer of its Read is passed on as it is. A value is
 * the exit status main returns at once; an empty optional lets main go on to the editor.
 */
#include "settings-editor/settings_editor_help.h"

#include "kit/program_info.h"

namespace settings {
namespace {

// The seven blanks that open the second literal put its program name under the one behind "usage:
// ".
constexpr const char* kUsage =
    "usage: pbtavocf\n"
    "       pbtavocf --help | --version";

// A raw string: line breaks, quotes and backslashes are printed as they stand here, so indenting
// these lines to match the code would indent the help too.
constexpr const char* kHelp =
    R"(The settings editor of the TAVO site converter pbtavo. It shows every
setting of PBTAVO.CFG on one screen (a terminal of at least 80 x 25): the
log path and the TAVO database path, the basic security for users whose
subscription has run out, the site number, and the defaults new ProBoard
users receive (screen length, date format, log level, pending, protocol,
group, language; F1 the flags, F2 the attributes). Esc leaves the form; the
file is written only when something changed and the answer to
"Save Changes ?" is Yes.

Files:
  PBTAVO.CFG     the converter's settings, in the current directory; created
                 with the values of a new file when there is none. pbtavo
                 reads it from its own program directory, so run pbtavocf in
                 that directory (the site directory when pbtavo is started
                 by name through PATH).
  SITEKEYS.CFG   this site's line of the site key table, beside PBTAVO.CFG;
                 pbtavo refuses to run without the key of the site number

Paths are stored as typed, in DOS form: pbtavo maps a drive X: through the
environment variable TAVO_DRIVE_X and backslashes to "/".

Environment:
  TAVO_SITEKEYS  path of the site key table instead of ./SITEKEYS.CFG
  ESCDELAY       milliseconds Esc waits for a following key (default 100)

Exit status:
  0    normal end
  1    no terminal
  2    unknown option
  N    a file operation failed: the DOS run-time error number (2 file not
       found, 3 path not found, 5 access denied, 100 disk read error, 101
       disk write error, ...), reported in one line on standard error

See pbtavocf(1) and tavo-files(5).)";

}  // namespace

std::optional<int> ReadCommandLine(int argc, char** argv) {
  return kit::CommandLine("pbtavocf", kUsage, kHelp).Read(argc, argv);
}

}  // namespace settings
