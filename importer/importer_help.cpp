/*
 * Holds the importer's usage and help texts and reads its arguments through kit::CommandLine. The
 * quiet flag is added to the common options before the arguments are read, and the result of that
 * reading goes back to the caller unchanged.
 */
#include "importer/importer_help.h"

#include <CLI/CLI.hpp>

#include "kit/program_info.h"

namespace importer {
namespace {

constexpr const char* kUsage =
    "usage: ra2tavo [-q | --quiet]\n"
    "       ra2tavo --help | --version";

// A raw string, so line breaks and indentation are part of the text. The 25 characters named in it
// repeat kImportNameLength by hand; a change of that constant has to be made here as well.
constexpr const char* kHelp =
    R"(The importer of the TAVO network: starts or extends a user database from the
users a BBS already has. It merges the users of a Remote Access or ProBoard
USERS.BBS with the existing USERS.TDB into a new database USERS.NEW, sorted
by name with every name once (a user already in USERS.TDB wins over a BBS
user of the same name). Every BBS user taken over gets a new random key and
the BBS's subscription date; names are cut to 25 characters. USERS.TDB and
USERS.BBS are never changed: put USERS.NEW in place of USERS.TDB when
satisfied.

Options:
  -q, --quiet   no screen while it runs and, when it ends well, nothing on
                standard output but its warnings (in yellow on the screen);
                a refused or failed run still leaves its whole screen

Files, all in the current directory:
  USERS.TDB     the existing user database, if any; only read, while no
                administrator is working on it (it waits a few seconds for a
                running tavomgr, then refuses)
  USERS.BBS     the BBS's user file; only read
  USERS.NEW     the merged database, written whole (through USERSNEW.TMP)

Exit status:
  0    USERS.NEW is written
  1    refused: USERS.BBS missing, USERS.TDB cannot be opened or is in use,
       too little memory
  2    unknown option
  N    a file operation failed: the DOS run-time error number (2 file not
       found, 3 path not found, 5 access denied, 100 disk read error, 101
       disk write error, ...), reported in one line on standard error

See ra2tavo(1) and tavo-files(5).)";

}  // namespace

std::optional<int> ReadCommandLine(int argc, char** argv, bool& quiet) {
  kit::CommandLine line("ra2tavo", kUsage, kHelp);
  // Must come before Read, or -q would be an unknown option. CLI11 keeps a reference to `quiet`
  // and writes it only when the flag is given, so the caller has to set it to false beforehand.
  // Without the override a form such as --quiet=false is refused instead of being taken as a
  // value.
  line.Options().add_flag("-q,--quiet", quiet)->disable_flag_override();
  return line.Read(argc, argv);
}

}  // namespace importer
