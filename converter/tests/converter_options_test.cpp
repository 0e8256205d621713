// pbtavo's command line as a site operator types it: each pass with its
// options, and every pair that does not go together refused in its own line.

#include <gtest/gtest.h>

#include <string>

#include "converter/converter_help.h"
#include "converter/show_log.h"
#include "test-support/command_line.h"

namespace converter {
namespace {

using Read = testsupport::CallHeard<ConverterCall>;

// Hands the typed line over whole, as one string. What comes back holds both outcomes: `heard`,
// with the exit status and the text of each stream if the command line was answered on the spot,
// and `call`, the pass and its options if it is to run.
Read ReadAsPbtavo(const std::string& typed) {
  return testsupport::ReadCallOf<ConverterCall>("pbtavo", typed, ReadCommandLine);
}

// A refusal is status 2, an empty standard output and its message on the error stream. Conflicting
// pairs are tried in both orders, and some rows settle which complaint wins: `--fetch --undo` is
// refused as a pair, not for its missing URL, so an option is not swallowed as the URL. The
// `--max-age` rows 0 and 10000 sit just outside the range 1 to 9999, and 3d shows that digits with
// a letter behind them are no number.
TEST(PbtavoOptions, OptionsThatDoNotGoTogetherAreRefusedInTheirOwnLine) {
  struct Case {
    const char* typed;
    // The message without the program's name before it and the newline after it; the loop adds
    // both.
    const char* says;
    // False in the rows where `--show-log` has a bad count: there the message stands alone.
    bool withUsage = true;
  };
  const Case cases[] = {
      {"--undo --rebuild-index", "--undo, --forget-undo and --rebuild-index do not go together"},
      {"--forget-undo --undo", "--undo, --forget-undo and --rebuild-index do not go together"},
      {"--mend-only --undo", "--mend-only does not go with --undo"},
      {"--rebuild-index --mend-only", "--mend-only does not go with --rebuild-index"},
      {"--mend-only --forget-undo", "--mend-only does not go with --forget-undo"},
      {"--mend-only -n", "--mend-only does not go with --dry-run"},
      {"--dry-run --undo", "--dry-run does not go with --undo"},
      {"-n --rebuild-index", "--dry-run does not go with --rebuild-index"},
      {"-n --forget-undo", "--dry-run does not go with --forget-undo"},
      {"--list", "--list goes with --dry-run"},
      {"--mend-only --list", "--list goes with --dry-run"},
      {"--fetch", "--fetch needs the URL of the published directory"},
      {"--fetch file:///x --mend-only", "--fetch does not go with --mend-only"},
      {"--fetch file:///x --dry-run", "--fetch does not go with --dry-run"},
      {"--fetch file:///x --undo", "--fetch does not go with --undo"},
      {"--rebuild-index --fetch file:///x", "--fetch does not go with --rebuild-index"},
      {"--fetch --undo", "--fetch does not go with --undo"},
      {"--max-age 5", "--max-age goes with --fetch"},
      {"--fetch file:///x --max-age 0", "--max-age needs a number of days, 1 to 9999"},
      {"--fetch file:///x --max-age 10000", "--max-age needs a number of days, 1 to 9999"},
      {"--fetch file:///x --max-age 3d", "--max-age needs a number of days, 1 to 9999"},
      {"--fetch file:///x --max-age", "--max-age needs a number of days, 1 to 9999"},
      {"--show-log 0", "--show-log takes one count of entries, 1 or more", false},
      {"--show-log x", "--show-log takes one count of entries, 1 or more", false},
      {"--show-log 2 3", "--show-log takes one count of entries, 1 or more", false},
      {"--show-log 1234567", "--show-log takes one count of entries, 1 or more", false},
      {"--show-log -q", "--show-log goes alone"},
      {"--undo --show-log 3", "--show-log goes alone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const Read read = ReadAsPbtavo(c.typed);
    EXPECT_EQ(read.heard.answered, 2);
    EXPECT_EQ(read.heard.out, "");
    const std::string line = std::string("pbtavo: ") + c.says + "\n";
    if (c.withUsage) {
      // `rfind` from position 0 can match only at the very start, so this is a prefix test: the
      // usage must follow the message directly, while the rest of its wording is left open.
      EXPECT_EQ(read.heard.err.rfind(line + "usage: pbtavo", 0), 0u) << read.heard.err;
    } else {
      // Compared whole, so a usage text printed after the message would fail here.
      EXPECT_EQ(read.heard.err, line);
    }
  }
}

// A dry run and `--mend-only` are no passes of their own: they come back as `kConvert` with a flag
// set. After a bare `--` the word `--undo` is no longer an option, so that row converts as well.
TEST(PbtavoOptions, EachPassGetsWhatItWasGiven) {
  struct Case {
    const char* typed;
    ConverterPass pass;
    // The rows fill these four by position, so a swapped pair would still compile: `--mend-only
    // -q` is false, false, true, true.
    bool dryRun, list, mendOnly, quiet;
    const char* url;
    // Holds the default in rows without `--fetch` too, as the field is filled whether or not it
    // was asked for.
    int maxAgeDays;
  };
  const Case cases[] = {
      {"", ConverterPass::kConvert, false, false, false, false, "", kDefaultMaxAgeDays},
      // The words the DOS program ignored still start the run.
      {"/X ignored", ConverterPass::kConvert, false, false, false, false, "", kDefaultMaxAgeDays},
      {"-q", ConverterPass::kConvert, false, false, false, true, "", kDefaultMaxAgeDays},
      {"--dry-run --list --quiet", ConverterPass::kConvert, true, true, false, true, "",
       kDefaultMaxAgeDays},
      {"-n", ConverterPass::kConvert, true, false, false, false, "", kDefaultMaxAgeDays},
      {"--mend-only -q", ConverterPass::kConvert, false, false, true, true, "", kDefaultMaxAgeDays},
      {"--fetch http://127.0.0.1/pub --max-age 7", ConverterPass::kConvert, false, false, false,
       false, "http://127.0.0.1/pub", 7},
      {"--fetch=file:///srv/pub -q", ConverterPass::kConvert, false, false, false, true,
       "file:///srv/pub", kDefaultMaxAgeDays},
      {"--undo", ConverterPass::kUndo, false, false, false, false, "", kDefaultMaxAgeDays},
      {"--forget-undo -q", ConverterPass::kForgetUndo, false, false, false, true, "",
       kDefaultMaxAgeDays},
      {"--rebuild-index", ConverterPass::kRebuildIndex, false, false, false, false, "",
       kDefaultMaxAgeDays},
      {"-- --undo", ConverterPass::kConvert, false, false, false, false, "", kDefaultMaxAgeDays},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const Read read = ReadAsPbtavo(c.typed);
    // `nullopt` means nothing was answered and the pass is to run. This assertion ends the test,
    // since the call of a refused line is not worth comparing.
    ASSERT_EQ(read.heard.answered, std::nullopt) << read.heard.err;
    EXPECT_EQ(read.call.pass, c.pass);
    EXPECT_EQ(read.call.options.dryRun, c.dryRun);
    EXPECT_EQ(read.call.options.list, c.list);
    EXPECT_EQ(read.call.options.mendOnly, c.mendOnly);
    EXPECT_EQ(read.call.quiet, c.quiet);
    EXPECT_EQ(read.call.options.fetch.url, c.url);
    EXPECT_EQ(read.call.options.fetch.maxAgeDays, c.maxAgeDays);
  }
}

TEST(PbtavoOptions, ShowLogTakesItsCount) {
  // The list compiles only while its pairs share one type, so `kShownLogEntries` has to be an int
  // like the literals beside it.
  for (const auto& [typed, entries] :
       {std::pair{"--show-log", kShownLogEntries}, std::pair{"--show-log 3", 3},
        std::pair{"--show-log 999999", 999999}}) {
    SCOPED_TRACE(typed);
    const Read read = ReadAsPbtavo(typed);
    ASSERT_EQ(read.heard.answered, std::nullopt) << read.heard.err;
    EXPECT_EQ(read.call.pass, ConverterPass::kShowLog);
    // Six digits, 999999, arrive unchanged, while the refusals above turn down the seven of
    // 1234567.
    EXPECT_EQ(read.call.shownEntries, entries);
  }
}

}  // namespace
}  // namespace converter
