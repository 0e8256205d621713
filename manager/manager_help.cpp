/*
 * Turns the arguments of a run without a verb into a ManagerCall, or into the exit code that ends
 * the program before a screen is opened. ReadCommandLine lets kit::CommandLine take the options
 * and words apart, then judges the first word and --publish together. The caller may use the call
 * only when nothing is returned, since a refusal can come after compile has been set. The usage
 * and help texts are plain strings, to be kept in step with the options and verbs by hand.
 */
#include "manager/manager_help.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>
#include <vector>

#include "kit/program_info.h"
#include "kit/text_dates.h"

namespace manager {
namespace {

// Handed to kit::CommandLine and also printed below after an unknown verb. It ends without a
// newline because the format string there adds one.
constexpr const char* kUsage =
    "usage: tavomgr          the full-screen manager\n"
    "       tavomgr /C [--publish DIR] compile USERS.TVO without a screen\n"
    "       tavomgr VERB ... a verb for scripts (tavomgr VERB --help)\n"
    "       tavomgr --help | --version";

// A raw string: the line breaks and indents here are part of the text. A closing parenthesis
// directly followed by a double quote would end it early.
constexpr const char* kHelp =
    R"(The user database manager of the TAVO network's administrator. The full-screen
run (a terminal of at least 80 x 25) adds users, shows and edits them, marks,
updates and deletes groups of users, shows and prints every user's password
for each site, and compiles the database into USERS.TVO for the sites. With
/C (or /c) it compiles USERS.TVO without a screen, for scripts and cron;
/C --publish DIR compiles and then publishes the signed pair into DIR, as
the verb publish does.

Verbs for scripts, without a screen (tavomgr VERB --help for each):
  list [--format table|csv|json] [--expired] [--sysop] [--site N]
       [--name PREFIX] [--action A] [--expires-before DATE]
       [--expires-after DATE] [--updated-since DATE]
                                          one row per user, never a key
  show NAME [--format table|json]         one user
  add NAME [--level N | --security S --subdate DATE] [--action A]
      [--sysop SITE] [--no-letter] [--print] [--transliterate]
                                          a new user and his passwords letter
  add --from-csv FILE [--no-letters] [--encoding cp437|latin1|cp1252]
      [--transliterate]                   many new users, all or nothing
  set NAME [--subdate DATE] [--security S] [--level N] [--action A]
      [--sysop SITE | --no-sysop]         changes one user
  delete NAME...                          removes users
  passwords NAME [--site N] [--format table|json]
                                          his password for each site
  letter NAME [--print | --utf8 [-o FILE|-]]
                                          writes his passwords letter again
  publish DIR                             puts the signed pair where the
                                          sites fetch it (pbtavo --fetch):
                                          USERS.<SEQUENCE>.TVO, then
                                          USERS.SIG, each renamed into place
Dates are YYYY-MM-DD, the date order of TAVOMGR.CFG, or none. Names are
UTF-8. The verbs that write take USERS.TDB as the full-screen run does; the
others read beside it, as /C does.

Files, all in the current directory:
  USERS.TDB     the user database; created empty when there is none. One
                administrator at a time: a second full-screen tavomgr on the
                same database refuses at once, /C waits a few seconds for it.
  TAVOMGR.CFG   settings: number of sites (TNUM), date order (OUTPUT DATE
                FORMAT) and the subscription levels (LEVELn=security,days);
                needed by the full-screen run, not read by /C
  REPORT.TXT    template of the passwords letter ({NAME}, {SUBDATE},
                {PASSWORDS})
  NAMEXXX.TXT   a user's passwords letter, written from REPORT.TXT and sent
                to the printer with lp
  SITEKEYS.CFG  the secret site key table (tavokeys), mode 600
  USERS.TVO     the compiled database, written for the sites
  TAVOSIGN.KEY  the network's signing key (tavokeys signing-key new), mode
                600; when it is there every compile is signed, and a key
                that cannot be used refuses the compile
  USERS.SIG     the signature of USERS.TVO, written after it by a signed
                compile; send both to the sites
  Users.Tmp, ~USERS.TMP, ~USERS.TVO, ~USERS.SIG
                written while USERS.TDB, USERS.TVO or USERS.SIG is replaced
                (the last two in the directory of publish as well)

Environment:
  TAVO_SITEKEYS  path of the site key table instead of ./SITEKEYS.CFG
  TAVO_SIGNING_KEY
                 path of the signing key instead of ./TAVOSIGN.KEY
  ESCDELAY       milliseconds Esc waits for a following key (default 100)

Exit status:
  0    normal end
  1    refused: no terminal, TAVOMGR.CFG missing, USERS.TDB cannot be
       opened or is in use, the signing key cannot be used; a verb's
       refusal (no such user, a duplicate name, a bad CSV row, a publish
       of an unsigned compile or into a directory it cannot write, ...)
  2    unknown option or verb, or a bad value of a verb's option
  N    a file operation failed: the DOS run-time error number (2 file not
       found, 3 path not found, 5 access denied, 100 disk read error, 101
       disk write error, ...), reported in one line on standard error

See tavomgr(1) and tavo-files(5).)";

}  // namespace

// "/C --publish out" returns nothing, with compile true and publish "out"; "/X" returns nothing
// with compile false, which leads to the full-screen run; "foo" returns the usage exit code.
std::optional<int> ReadCommandLine(int argc, char** argv, ManagerCall& call) {
  kit::CommandLine line("tavomgr", kUsage, kHelp);
  // Unset means the option was not given, which is different from given without a directory: only
  // the second is refused when /C is there.
  std::optional<std::string> publish;
  // With zero or one value expected, a bare --publish gets past the parser and is refused below in
  // this program's own words. The callback fills the local and not the call, because whether /C
  // was given is not known yet.
  line.Options()
      .add_option_function<std::string>(
          kPublishOption, [&publish](const std::string& directory) { publish = directory; })
      ->expected(0, 1)
      ->default_str("");
  // Has to come before publish and the words are looked at, since the callback runs in here. When
  // it answers, the call is left untouched.
  if (auto answered = line.Read(argc, argv)) return answered;
  const std::vector<std::string>& words = line.Words();
  // Without any words this is empty, which is neither /C nor an unknown verb, so a plain "tavomgr"
  // goes on to the full-screen run.
  const std::string first = words.empty() ? std::string() : words.front();
  // The whole word is compared: "/c" counts, "/CX" does not and is let through below as an ignored
  // switch.
  call.compile = kit::UpperText(first) == "/C";
  if (publish) {
    // Tested ahead of the verb check, so "foo --publish out" gets this refusal and not the one for
    // an unknown verb.
    if (!call.compile) return line.Refuse("--publish goes with /C");
    if (publish->empty()) return line.Refuse("--publish needs the directory to publish into");
    // Reached only with compile true, so a call that goes on to the full-screen run has no publish
    // directory set here.
    call.publish = publish;
  }
  // "/C" and the other switches the DOS program ignored go to the run.
  if (!first.empty() && first.front() != '/') {
    (void)std::fprintf(stderr,
                       "tavomgr: unknown verb %s (--help shows what the program does)\n%s\n",
                       first.c_str(), kUsage);
    return kit::kUsageExitCode;
  }
  return std::nullopt;
}

}  // namespace manager
