/*
 * Turns the program's command line into a ConverterCall, or into an exit status when nothing is to
 * be run. Define ties the options to the fields of a Given, reading the line fills them, and only
 * then is the combination judged, so a refusal can name the options that clash. The call is
 * written after those checks, so a refused line leaves it as the caller passed it. --show-log
 * takes a path of its own, ahead of the checks for the other passes. An empty optional means go on
 * with the call; a number means stop with that status.
 */
#include "converter/converter_help.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "converter/show_log.h"
#include "kit/program_info.h"

namespace converter {
namespace {

// Spelled out by hand, like the help below: an option added to Define appears in neither text
// until it is written there too.
constexpr const char* kUsage =
    "usage: pbtavo [-q | --quiet]\n"
    "       pbtavo --fetch URL [--max-age DAYS] [-q | --quiet]\n"
    "       pbtavo -n | --dry-run [--list] [-q | --quiet]\n"
    "       pbtavo --undo [-q | --quiet]\n"
    "       pbtavo --forget-undo [-q | --quiet]\n"
    "       pbtavo --rebuild-index [-q | --quiet]\n"
    "       pbtavo --mend-only [-q | --quiet]\n"
    "       pbtavo --show-log [N]\n"
    "       pbtavo --help | --version";

// A raw string, so quotes and line breaks stand as they are; it ends at the first closing
// parenthesis directly followed by a double quote, so that pair must not occur within the text.
// The defaults named here (30 days, 10 entries) do not follow kDefaultMaxAgeDays and
// kShownLogEntries: change them together.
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

Before the first run on a real base, see what it would do:
pbtavo --dry-run --list | less

Options:
  -n, --dry-run    every decision of a run, made as a run makes it, and
                   nothing written: the files are opened for reading only,
                   there is no journal and no log line, and the site is held
                   shared (a run under way makes it wait for nothing and
                   refuse); the counts say what would happen
  --list           with --dry-run: after the counts, one plain line per user
                   the run would touch - name, record number from 0 (or
                   "new"), action (mend, add, refresh, renew, demote,
                   delete), security and subscription date old -> new - for
                   grep, wc -l or less
  --undo           undo the last complete run at this site: its before-images
                   (PBTAVO.UND beside PBTAVO.CFG) are put back, under the same
                   lock and through a journal, once every record the run
                   rewrote or appended holds what the run left there and the
                   files have its sizes; refused, naming the file and the
                   user, when one changed since (the user logged on, another
                   run). A change to a record the run did not touch is kept.
                   An undo is not undone; a second one finds nothing to undo
  --fetch URL      first take the network's signed pair from the directory
                   at URL (http, https or file) that the administrator
                   publishes with tavomgr publish: URL/USERS.SIG, then the
                   USERS.<SEQUENCE>.TVO it names, no longer than it signs.
                   Needs a SIGNER line in SITEKEYS.CFG. When the pair is no
                   newer than PBTAVO.SEQ, one line says USERS.TVO is up to
                   date and nothing is written; a newer pair that verifies
                   is converted from the bytes fetched and, once the run is
                   whole, stored as USERS.TVO and USERS.SIG in the TAVO
                   database path; any failure leaves every file as it was
                   and names the URL in its line (exit 1)
  --max-age DAYS   with --fetch: warn (in yellow, and in the log) when the
                   newest pair the site can get was compiled more than DAYS
                   days ago (default 30): a server that keeps serving an old
                   pair keeps the network's deletions from the site
  --forget-undo    when a pass refuses for PBTAVO.JNL, PBTAVO.UNJ or
                   PBTAVO.UND that no longer fit the user files, and the site
                   has no backup to restore them from: after looking at the
                   files, take them as they are; the journal or undo record
                   that does not fit and PBTAVO.UND are removed (one that
                   fits is played through first), so no run can be undone
                   until the next one
  --rebuild-index  make USERSIDX.BBS anew from USERS.BBS (each entry the
                   checksums of its record's name and alias), under the same
                   lock; no other file is touched, and nothing is converted
  --mend-only      only take the BBS's year overflow out of USERS.BBS (a
                   LastDate of 9 or 10 characters whose last ones spill into
                   the user's attribute bits, setting Deleted in odd years),
                   under the same lock, journaled and undoable; every run
                   does the same first. Fast, for after every call; quiet
                   under -q unless it mended a user or left one to mend for
                   a caller online. It leaves PBTAVO.UND as it was when
                   there was nothing to mend
  --show-log [N]   the last N entries of PBTAVO.LOG (default 10), runs and
                   undos, in UTF-8; nothing is locked or written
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
                 (the current directory when it is empty); only read, but
                 by --fetch, which stores a newer pair there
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
  PBTAVO.UND     the last run's before-images and a digest of the user files
                 as it left them, beside PBTAVO.CFG, mode 600; replaced by
                 each run, removed by --undo

Environment:
  PB             ProBoard's directory, where CONFIG.PRO lies
  TAVO_DRIVE_X   the host directory standing for DOS drive X: in the paths
                 of PB, CONFIG.PRO and PBTAVO.CFG (for example TAVO_DRIVE_C
                 for C:); names are matched without regard to letter case
  TAVO_SITEKEYS  path of the site key table instead of the one beside
                 PBTAVO.CFG
  TAVO_FETCH_LIMITS
                 CONNECT,TOTAL,PAUSE in milliseconds: the connect and total
                 timeouts of each try of --fetch and the pause before each
                 of its two retries (default 15000,300000,5000)
  http_proxy, https_proxy, no_proxy
                 the proxy of --fetch, as other programs take it

Exit status:
  0    the conversion (or dry run, or undo) is complete; a log line that
       could not be written is a warning; or --fetch found USERS.TVO up to
       date
  1    refused (settings, site key, PB, a file that cannot be opened, a
       damaged user base, a USERS.TVO of another network or release, too
       little memory, another run at the site; for --undo nothing to undo
       or user files changed since; for --fetch a pair that could not be
       fetched or was refused)
  100  also for a USERS.TVO cut short or holding more users than it counts,
       refused before anything is written
  2    unknown option, or options that do not go together
  N    a file operation failed: the DOS run-time error number (2 file not
       found, 3 path not found, 5 access denied, 100 disk read error, 101
       disk write error, ...), reported in one line on standard error

The final screen is printed as text when the run ends, so a run from cron
leaves its record in the mail. See pbtavo(1) and tavo-files(5).)";

// What the command line gave, before it is judged.
struct Given {
  // The flags record just that an option was given. Several may be true at once until Conflict has
  // looked at them, so nothing should act on one before that.
  bool undo = false;
  bool rebuild = false;
  bool forget = false;
  bool dryRun = false;
  bool list = false;
  bool mendOnly = false;
  bool quiet = false;
  // Three states each: no value when the option is absent, an empty text when it stands alone,
  // otherwise the text as typed. The numbers stay text so that a bad one is refused in this
  // program's words and not by the parser.
  std::optional<std::string> url;
  std::optional<std::string> days;
  std::optional<std::string> shownEntries;
};

// A text or, when the option is not given, nothing; an option given without
// its value is an empty text, which the checks below refuse in words of
// their own.
void AddValue(CLI::App& app, const char* name, std::optional<std::string>& value) {
  // The lambda keeps a reference to `value`, so the Given it belongs to must outlive the parsing.
  // expected(0, 1) allows the option without a value, and default_str supplies the empty text for
  // that case; in "--fetch -q" the -q is still read as an option.
  app.add_option_function<std::string>(name, [&value](const std::string& text) { value = text; })
      ->expected(0, 1)
      ->default_str("");
}

// CLI11 writes through references to the fields of `given` while it parses, so `given` must stay
// in place until Read has returned. disable_flag_override makes it refuse a value such as
// --undo=false, so a flag that is present always means on.
void Define(CLI::App& app, Given& given) {
  app.add_flag("--undo", given.undo)->disable_flag_override();
  app.add_flag("--rebuild-index", given.rebuild)->disable_flag_override();
  app.add_flag("--forget-undo", given.forget)->disable_flag_override();
  app.add_flag("-n,--dry-run", given.dryRun)->disable_flag_override();
  app.add_flag("--list", given.list)->disable_flag_override();
  app.add_flag("--mend-only", given.mendOnly)->disable_flag_override();
  app.add_flag("-q,--quiet", given.quiet)->disable_flag_override();
  // The option names come from the same constants that TakeShowLog looks up and the refusals
  // print, so a renamed option stays in step there.
  AddValue(app, kFetchOption, given.url);
  AddValue(app, kMaxAgeOption, given.days);
  AddValue(app, kShowLogOption, given.shownEntries);
}

// Whole numbers from 1 with up to `digits` digits; nothing for any other
// text.
std::optional<int> WholeNumberOf(const std::string& text, std::size_t digits) {
  // The length limit also keeps the sum below from overflowing: the callers pass 4 and 6, and nine
  // digits would still fit a 32-bit int. Leading zeros count as digits, so with a limit of 4
  // "0030" is 30 but "00030" is refused.
  if (text.empty() || text.size() > digits) return std::nullopt;
  int number = 0;
  for (char c : text) {
    // Signs, blanks and decimal points end here too, so "-5", "+5" and "1.5" give nothing rather
    // than a part of the number.
    if (c < '0' || c > '9') return std::nullopt;
    // "365" goes 3, 36, 365.
    number = number * 10 + (c - '0');
  }
  // Catches "0" and "0000", which pass the digit test.
  if (number < 1) return std::nullopt;
  return number;
}

// Whole days, 1 to 9999.
std::optional<int> DaysOf(const std::string& text) {
  // The digit limit is the upper bound: "9999" passes, "10000" has five digits and gives nothing.
  return WholeNumberOf(text, 4);
}

// The pass that --mend-only, --dry-run or --fetch is given beside, for the
// line that refuses them together.
const char* OtherPass(const Given& given) {
  // Conflict calls this after it has refused two of the first three together, so at most one of
  // them is set. --mend-only is not looked for here, which is why --fetch tests it separately.
  if (given.undo) return kUndoOption;
  if (given.rebuild) return kRebuildIndexOption;
  if (given.forget) return kForgetUndoOption;
  // nullptr when none of the four is set; a caller must rule that out before appending the result
  // to a string.
  return given.dryRun ? kDryRunOption : nullptr;
}

// Options that ask for two passes at once, or --list without the dry run it
// lists: which one was meant is not for the program to guess.
std::string Conflict(const Given& given) {
  // The first clash found is the one reported, and later checks rely on earlier ones having
  // returned. An empty text means the options go together.
  const bool undo = given.undo;
  const bool rebuild = given.rebuild;
  const bool forget = given.forget;
  // Each flag counts as 1, so --undo with --rebuild-index makes 2 and is refused, while one alone
  // passes.
  if (int(undo) + int(rebuild) + int(forget) > 1) {
    return "--undo, --forget-undo and --rebuild-index do not go together";
  }
  // The condition names the same four flags that OtherPass looks at, so its result cannot be
  // nullptr here. A flag added to one must be added to the other, as adding a null pointer to a
  // std::string is undefined.
  if (given.mendOnly && (undo || rebuild || forget || given.dryRun)) {
    return std::string("--mend-only does not go with ") + OtherPass(given);
  }
  if (given.dryRun && (undo || rebuild || forget)) {
    // The dry run's line names --undo before --forget-undo before
    // --rebuild-index, as it always did.
    return std::string("--dry-run does not go with ") + (undo     ? kUndoOption
                                                         : forget ? kForgetUndoOption
                                                                  : kRebuildIndexOption);
  }
  // Also reached by --list beside --undo or --mend-only without a dry run, which get this line.
  if (given.list && !given.dryRun) return "--list goes with --dry-run";
  if (given.url) {
    if (given.mendOnly) return "--fetch does not go with --mend-only";
    // Here nullptr is the good case: no other pass was asked for. A dry run counts as one, so
    // --fetch --dry-run is refused.
    if (const char* other = OtherPass(given)) {
      return std::string("--fetch does not go with ") + other;
    }
    // Just an empty URL is caught here; whether the text is a usable URL is not judged at this
    // point.
    if (given.url->empty()) return "--fetch needs the URL of the published directory";
  }
  if (given.days) {
    if (!given.url) return "--max-age goes with --fetch";
    // Tests whether DaysOf gave a number at all. --max-age without a value arrives as an empty
    // text and is refused here as well.
    if (!DaysOf(*given.days)) return "--max-age needs a number of days, 1 to 9999";
  }
  return {};
}

// --show-log reads the log and nothing else: it takes its count and no
// other option.
std::optional<int> TakeShowLog(kit::CommandLine& line, const std::string& count,
                               ConverterCall& call) {
  // get_option throws when the name is not defined, so this needs Define to have run on the same
  // line.
  const CLI::Option* showLog = line.Options().get_option(kShowLogOption);
  // Goes through every option the parser knows, not a list kept here, so one added to Define later
  // is refused beside --show-log without a change. Even -q counts.
  for (const CLI::Option* option : line.Options().get_options()) {
    if (option != showLog && option->count() > 0) return line.Refuse("--show-log goes alone");
  }
  // --show-log without a number takes the default; with one, up to six digits are read, so 999999
  // is the most. "0" or "ten" leaves `entries` empty and is refused below.
  const std::optional<int> entries = count.empty() ? kShownLogEntries : WholeNumberOf(count, 6);
  // Words left over are refused too, as there is one count at most.
  if (!line.Words().empty() || !entries) {
    // Its one line alone, as it always was.
    (void)std::fprintf(stderr, "pbtavo: --show-log takes one count of entries, 1 or more\n");
    return kit::kUsageExitCode;
  }
  // Only the pass and the count are set; the options and `quiet` stay as the caller had them,
  // since no other option can have been given.
  call.pass = ConverterPass::kShowLog;
  call.shownEntries = *entries;
  return std::nullopt;
}

}  // namespace

std::optional<int> ReadCommandLine(int argc, char** argv, ConverterCall& call) {
  kit::CommandLine line("pbtavo", kUsage, kHelp);
  Given given;
  Define(line.Options(), given);
  // Parsing is complete, and `given` filled, only when this gives no status; otherwise that status
  // goes straight back to the caller.
  if (auto answered = line.Read(argc, argv)) return answered;
  // Comes before Conflict, so --show-log beside --undo and --rebuild-index is told that it goes
  // alone, not that those two clash.
  if (given.shownEntries) return TakeShowLog(line, *given.shownEntries, call);
  if (const std::string conflict = Conflict(given); !conflict.empty()) {
    return line.Refuse(conflict);
  }
  // Conflict has let through at most one of the three, so their order here decides nothing. A dry
  // run, --mend-only and --fetch are not passes of their own but kConvert with options set.
  call.pass = given.rebuild  ? ConverterPass::kRebuildIndex
              : given.undo   ? ConverterPass::kUndo
              : given.forget ? ConverterPass::kForgetUndo
                             : ConverterPass::kConvert;
  call.options = RunOptions{.dryRun = given.dryRun, .list = given.list, .mendOnly = given.mendOnly};
  // An empty URL in the call stands for no --fetch, since Conflict has refused an empty one that
  // was given.
  call.options.fetch.url = given.url.value_or(std::string());
  // Conflict has already parsed this text with success, so the fallback of value_or is not
  // reached. Without --max-age the field keeps the value RunOptions gives it.
  if (given.days) call.options.fetch.maxAgeDays = DaysOf(*given.days).value_or(kDefaultMaxAgeDays);
  call.quiet = given.quiet;
  return std::nullopt;
}

}  // namespace converter
