// Runs the built tavokeys as an administrator would.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "kit/signing_key.h"
#include "kit/site_keys.h"
#include "kit/tests/key_file_fixture.h"
#include "test-support/unusual_files.h"

namespace kit {
namespace {

using testing::KeyFileDirectory;

// What one run leaves behind: the exit status and both streams in full. The status stays -1 unless
// the command exited normally, so it can't be mistaken for the 0, 1 or 2 the tests expect.
struct Outcome {
  int status = -1;
  std::string out, err;
};

std::string Slurp(const std::string& path) {
  return testsupport::ReadFileBytes(path);
}

class TavokeysTest : public ::testing::Test {
 protected:
  // `output` redirects standard output elsewhere than the file `out`.
  Outcome Tavokeys(const std::string& arguments, const std::string& output = "") {
    // A redirection passed in `output` takes the place of the capture, so such a run doesn't write
    // the file `out`, and run.out then says nothing about it. The tests that pass one judge by
    // status and err alone.
    std::string toOut = output.empty() ? ">'" + (dir / "out") + "'" : output;
    // The single quotes keep a path with blanks together as one shell word. `arguments` goes in as
    // it is, so a caller can pass several words and must quote the file names itself.
    std::string command = std::string("'") + TAVO_BIN_DIR + "/tavokeys' " + arguments + " " +
                          toOut + " 2>'" + (dir / "err") + "'";
    Outcome run;
    int raw = std::system(command.c_str());
    // std::system returns a wait status, not an exit code: on Linux an exit with 2 arrives as 512.
    // WEXITSTATUS means something only after WIFEXITED has said yes; a failed start, returned as
    // -1, also ends up as -1 here.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = Slurp(dir / "out");
    run.err = Slurp(dir / "err");
    return run;
  }
  // For words on the command line only. Calls made by the test itself, such as stat or
  // LoadSiteKeys, take `dir / name` without the quotes.
  std::string Quoted(const std::string& name) { return "'" + (dir / name) + "'"; }
  // GoogleTest builds a fixture object for each test, so this member is not shared between tests.
  // Several runs within one test do share it, and each captured run replaces `out` and `err`.
  KeyFileDirectory dir;
};

// The first run is checked for mode, contents and message. The second exists only for comparison,
// since keys from a fixed seed would pass every check before it.
TEST_F(TavokeysTest, NewWritesEightyRandomKeysReadableByTheOwnerOnly) {
  Outcome run = Tavokeys("new " + Quoted("SITEKEYS.CFG"));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  struct stat st;
  ASSERT_EQ(stat((dir / "SITEKEYS.CFG").c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries, leaving the nine permission bits.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  std::string error;
  std::optional<SiteKeys> keys = LoadSiteKeys(dir / "SITEKEYS.CFG", error);
  ASSERT_TRUE(keys) << error;
  std::set<std::int32_t> distinct;
  for (int site = 1; site <= 80; ++site) {
    ASSERT_TRUE(keys->Has(site));
    distinct.insert(keys->Key(site));
    // The message may end up on a screen or in a log, so it must not contain the decimal digits of
    // a key.
    EXPECT_EQ(run.out.find(std::to_string(keys->Key(site))), std::string::npos)
        << "a key in the message";
  }
  // Chance may repeat a key, so 76 different values among the 80 are enough. A constant or a short
  // cycle still fails.
  EXPECT_GT(distinct.size(), 75u);

  Outcome second = Tavokeys("new " + Quoted("OTHER.CFG"));
  ASSERT_EQ(second.status, 0);
  EXPECT_NE(Slurp(dir / "OTHER.CFG"), Slurp(dir / "SITEKEYS.CFG"));
}

TEST_F(TavokeysTest, NewNeverOverwrites) {
  // Write returns the full path, which is read again below: the old table must survive byte for
  // byte, CR LF included.
  std::string path = dir.Write("SITEKEYS.CFG", "SITE1=5\r\n");
  Outcome run = Tavokeys("new " + Quoted("SITEKEYS.CFG"));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("exists"), std::string::npos) << run.err;
  EXPECT_EQ(Slurp(path), "SITE1=5\r\n");

  // A missing parent directory is a different failure and needs its own message, so that "exists"
  // is not the answer to every file that can't be made.
  run = Tavokeys("new " + Quoted("NODIR/SITEKEYS.CFG"));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("cannot create"), std::string::npos) << run.err;
}

// After "--" a word is a name, even one that begins with "-"; before it,
// such a word is an option tavokeys does not know.
TEST_F(TavokeysTest, NamesThatBeginWithADashFollowTheEndOfTheOptions) {
  // These runs bypass Tavokeys(): Quoted puts the directory in front of a name, so its words would
  // not begin with a dash. The shell changes into the directory first and the bare name is used.
  const std::string program = std::string("'") + TAVO_BIN_DIR + "/tavokeys'";
  const std::string in = "cd '" + dir.Path() + "' && ";
  EXPECT_EQ(WEXITSTATUS(std::system((in + program + " new -keys.cfg 2>/dev/null").c_str())), 2);
  // The refusal has to come before anything is created; exit status 2 alone would not show that.
  EXPECT_FALSE(std::filesystem::exists(dir / "-keys.cfg"));
  ASSERT_EQ(std::system((in + program + " new -- -keys.cfg >/dev/null").c_str()), 0);
  // Site 80 has the highest number, so finding its entry shows that a full table went into the
  // oddly named file, not just that the file was made.
  EXPECT_NE(Slurp(dir / "-keys.cfg").find("SITE80="), std::string::npos);
  // An -o after "--" is a word too, and extract takes only two.
  EXPECT_EQ(
      WEXITSTATUS(std::system((in + program + " extract 80 -- -keys.cfg -o 2>/dev/null").c_str())),
      2);
}

TEST_F(TavokeysTest, ExtractPrintsTheOneLineOfASite) {
  // The sites cover a single key, a negative key with a second one after the comma, and a
  // neighbour that must not come along.
  dir.Write("SITEKEYS.CFG", "SITE1=1357924680\r\nSITE5=-77,88\r\nSITE6=9\r\n");
  Outcome run = Tavokeys("extract 1 " + Quoted("SITEKEYS.CFG"));
  EXPECT_EQ(run.status, 0) << run.err;
  // The line is printed with a bare LF, although the table ends its lines with CR LF.
  EXPECT_EQ(run.out, "SITE1=1357924680\n");
  run = Tavokeys("extract 5 " + Quoted("SITEKEYS.CFG"));
  EXPECT_EQ(run.out, "SITE5=-77,88\n");

  // The line alone is a table the site's converter accepts.
  std::string siteFile = dir.Write("SITE5.CFG", run.out);
  std::string error;
  std::optional<SiteKeys> keys = LoadSiteKeys(siteFile, error);
  ASSERT_TRUE(keys) << error;
  EXPECT_TRUE(keys->Has(5));
  // Loading must not bring site 1 with it: a site may learn its own key and nobody else's.
  EXPECT_FALSE(keys->Has(1));
  EXPECT_EQ(keys->SecondKey(5), 88);
}

// -o makes the site's file itself: new, its owner's alone, never over
// another file.
TEST_F(TavokeysTest, ExtractWritesTheLineIntoANewPrivateFile) {
  dir.Write("SITEKEYS.CFG", "SITE1=1357924680\r\nSITE5=-77,88\r\n");
  Outcome run = Tavokeys("extract 5 " + Quoted("SITEKEYS.CFG") + " -o " + Quoted("SITE5.CFG"));
  EXPECT_EQ(run.status, 0) << run.err;
  // With -o the line goes to the file alone. Standard output stays empty, so the key doesn't show
  // on the terminal as well.
  EXPECT_EQ(run.out, "");
  struct stat st;
  ASSERT_EQ(stat((dir / "SITE5.CFG").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::string error;
  std::optional<SiteKeys> keys = LoadSiteKeys(dir / "SITE5.CFG", error);
  ASSERT_TRUE(keys) << error;
  EXPECT_EQ(keys->Key(5), -77);
  EXPECT_EQ(keys->SecondKey(5), 88);

  // Three names that are already in use: an ordinary file, a symbolic link, and the file the run
  // above has just made.
  dir.Write("TAKEN.CFG", "not a key\n");
  // Opening this link for writing would reach through to SITEKEYS.CFG. Slurp follows it too, so
  // comparing before and after checks the table behind it.
  std::filesystem::create_symlink(dir / "SITEKEYS.CFG", dir / "LINK.CFG");
  for (const char* taken : {"TAKEN.CFG", "LINK.CFG", "SITE5.CFG"}) {
    SCOPED_TRACE(taken);
    const std::string before = Slurp(dir / taken);
    // Here -o stands before the command word, which must work as well. Site 1 is asked for, not 5,
    // so that overwriting SITE5.CFG would change its bytes and be noticed.
    run = Tavokeys("-o " + Quoted(taken) + " extract 1 " + Quoted("SITEKEYS.CFG"));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("never overwritten"), std::string::npos) << run.err;
    EXPECT_EQ(Slurp(dir / taken), before);
  }
}

// "> SITEKEYS.CFG" has emptied the table before tavokeys runs; it says so,
// and what to do, instead of "holds no site keys". ">>" left it whole, and
// nothing goes into it either.
TEST_F(TavokeysTest, ExtractIntoTheTableItselfIsRefused) {
  const std::string table = dir.Write("SITEKEYS.CFG", "SITE1=1357924680\r\n");
  // The shell opens the table for appending, so standard output and the input are one file.
  // Without the refusal the table would gain a second SITE1 line.
  Outcome run = Tavokeys("extract 1 " + Quoted("SITEKEYS.CFG"), ">>" + Quoted("SITEKEYS.CFG"));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("nothing written"), std::string::npos) << run.err;
  EXPECT_EQ(Slurp(table), "SITE1=1357924680\r\n");

  run = Tavokeys("extract 1 " + Quoted("SITEKEYS.CFG"), ">" + Quoted("SITEKEYS.CFG"));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("the table is gone. Restore it from its copy"), std::string::npos)
      << run.err;
  // The advice names a file for the site that was asked for, so the administrator can repeat the
  // command with -o after restoring the table.
  EXPECT_NE(run.err.find("-o SITE1.CFG"), std::string::npos) << run.err;
  EXPECT_EQ(Slurp(table), "");
}

// These exit with 1, not 2: the command line is well formed and it is the table that stands in the
// way.
TEST_F(TavokeysTest, ExtractRefusals) {
  dir.Write("SITEKEYS.CFG", "SITE1=1357924680\r\n");
  // Mode 0644 lets group and others read the keys. The contents equal those of SITEKEYS.CFG, so
  // the mode alone causes the refusal.
  dir.Write("OPEN.CFG", "SITE1=1357924680\r\n", 0644);
  struct Case {
    std::string arguments, says;
  } cases[] = {
      {"extract 2 " + Quoted("SITEKEYS.CFG"), "has no key for site 2"},
      {"extract 1 " + Quoted("OPEN.CFG"), "chmod 600"},
      {"extract 1 " + Quoted("MISSING.CFG"), "not found"},
  };
  for (const Case& c : cases) {
    Outcome run = Tavokeys(c.arguments);
    EXPECT_EQ(run.status, 1) << c.arguments;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    // Two of these tables do hold this key, so an error message that quoted the offending file or
    // line would give it away here.
    EXPECT_EQ(run.err.find("1357924680"), std::string::npos) << run.err;
  }
}

// A table or line reported as made must have reached its reader: a full disk
// or a closed standard output is a failure, and leaves no table behind.
TEST_F(TavokeysTest, OutputThatCannotBeWrittenFailsInOneLine) {
  dir.Write("SITEKEYS.CFG", "SITE1=1357924680,-24680\r\n");
  struct Case {
    std::string output, reason;
  } cases[] = {
      {">/dev/full", "(No space left on device)"},
      {">&-", "(standard output is closed)"},
  };
  for (const Case& c : cases) {
    // /dev/full is a device whose writes fail for lack of space, and not every system has one. The
    // closed output needs no device and is tried everywhere.
    if (c.output == ">/dev/full" && !std::filesystem::exists("/dev/full")) continue;
    Outcome run = Tavokeys("extract 1 " + Quoted("SITEKEYS.CFG"), c.output);
    EXPECT_EQ(run.status, 1) << c.output;
    // The whole of standard error is compared, so a second message, or one without the reason,
    // fails the test.
    EXPECT_EQ(run.err, "tavokeys: cannot write to standard output " + c.reason +
                           "; the line of site 1 was not handed out\n");

    run = Tavokeys("new " + Quoted("NEW.CFG"), c.output);
    EXPECT_EQ(run.status, 1) << c.output;
    EXPECT_EQ(run.err,
              "tavokeys: cannot write to standard output " + c.reason + "; no table kept\n");
    // Both cases use the same name. A table left behind by the first would also make the second
    // run fail with the wrong message.
    EXPECT_FALSE(std::filesystem::exists(dir / "NEW.CFG")) << c.output;
  }
}

TEST_F(TavokeysTest, UsageErrorsExitTwoWithOneLine) {
  dir.Write("SITEKEYS.CFG", "SITE1=5\r\n");
  // The list mixes unknown commands, missing words, words too many, an -o without a name, a
  // repeated -o and an -o where it doesn't belong. The plain literals are wrapped in std::string
  // because a braced list in a range-for must have one element type.
  for (const std::string& arguments :
       {std::string(""), std::string("new"), std::string("bogus x"), std::string("extract 1"),
        "extract 1 " + Quoted("SITEKEYS.CFG") + " -o", "extract 1 -o " + Quoted("A"),
        "extract 1 " + Quoted("SITEKEYS.CFG") + " -o " + Quoted("A") + " -o " + Quoted("B"),
        "new " + Quoted("A") + " " + Quoted("B"), std::string("signing-key"),
        std::string("signing-key new"), "signing-key make " + Quoted("A"),
        "signing-key new " + Quoted("A") + " " + Quoted("B") + " " + Quoted("C"),
        "signing-key new " + Quoted("A") + " -o " + Quoted("B")}) {
    Outcome run = Tavokeys(arguments);
    EXPECT_EQ(run.status, 2) << arguments;
    EXPECT_EQ(run.err,
              "usage: tavokeys new FILE | tavokeys extract N FILE [-o OUT] | tavokeys --help\n"
              "       tavokeys signing-key new KEYFILE [TABLE]\n")
        << "the usage alone";
  }
  // A site number out of range is named before the usage.
  for (const char* site : {"0", "81", "x"}) {
    // 0 and 81 lie just outside the range on either side, and "x" is no number at all. The message
    // repeats the word as it was typed.
    Outcome run = Tavokeys(std::string("extract ") + site + " " + Quoted("SITEKEYS.CFG"));
    EXPECT_EQ(run.status, 2) << site;
    EXPECT_EQ(run.err, std::string("tavokeys: site ") + site +
                           " refused: a site number 1..80\n"
                           "usage: tavokeys new FILE | tavokeys extract N FILE [-o OUT] | "
                           "tavokeys --help\n"
                           "       tavokeys signing-key new KEYFILE [TABLE]\n");
  }
}

// The signing key in a new file of the owner's, its public half as the
// table's SIGNER line: the rest of the table byte for byte, its mode kept.
TEST_F(TavokeysTest, SigningKeyNewWritesTheKeyAndAddsItsSignerLineToTheTable) {
  // Because the last line has no end, the program must supply one first. Otherwise the new entry
  // would run into the old as "SITE5=-77,88SIGNER=...".
  const std::string lines = "; the network\r\nSITE1=1357924680\r\nSITE5=-77,88";  // no line end
  // Mode 0400 denies writing even to the owner, as a careful administrator may set it. The line
  // must still get in, and the mode must be the same afterwards.
  const std::string table = dir.Write("SITEKEYS.CFG", lines, 0400);
  Outcome run =
      Tavokeys("signing-key new " + Quoted("TAVOSIGN.KEY") + " " + Quoted("SITEKEYS.CFG"));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(run.out.find("signing key written to"), std::string::npos) << run.out;
  struct stat st;
  ASSERT_EQ(stat(table.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0400u);
  ASSERT_EQ(stat((dir / "TAVOSIGN.KEY").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  std::string error;
  // The secret key is read back from its file and its public half derived again, so the two files
  // are shown to belong together and not just to be well formed.
  const std::optional<platform::SecretKey> secret = LoadSigningKey(dir / "TAVOSIGN.KEY", error);
  ASSERT_TRUE(secret) << error;
  const std::optional<SiteKeys> keys = LoadSiteKeys(table, error);
  ASSERT_TRUE(keys) << error;
  ASSERT_TRUE(keys->signer);
  EXPECT_EQ(*keys->signer, platform::PublicKeyOf(*secret));
  const std::string after = Slurp(table);
  // Comparing the whole file shows that the comment line, the order of the entries and their line
  // ends were left alone.
  EXPECT_EQ(after, lines + "\r\nSIGNER=" + platform::ToBase64(*keys->signer) + "\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "~SITEKEY.TMP"));

  // extract hands the site its line and the SIGNER line together.
  run = Tavokeys("extract 5 " + Quoted("SITEKEYS.CFG"));
  EXPECT_EQ(run.out, "SITE5=-77,88\nSIGNER=" + platform::ToBase64(*keys->signer) + "\n");
  run = Tavokeys("extract 1 " + Quoted("SITEKEYS.CFG") + " -o " + Quoted("SITE1.CFG"));
  ASSERT_EQ(run.status, 0) << run.err;
  const std::optional<SiteKeys> site = LoadSiteKeys(dir / "SITE1.CFG", error);
  ASSERT_TRUE(site) << error;
  // Both sides are optionals. keys->signer was asserted above, so equality also means that the
  // site's file has a signer.
  EXPECT_EQ(site->signer, keys->signer);
  EXPECT_TRUE(site->Has(1));
  EXPECT_FALSE(site->Has(5));
}

// Without TABLE, the table the manager reads: TAVO_SITEKEYS, else
// SITEKEYS.CFG in the current directory.
TEST_F(TavokeysTest, SigningKeyNewTakesTheTableOfTheEnvironmentOrOfHere) {
  dir.Write("SITEKEYS.CFG", "SITE1=5\r\n");
  dir.Write("OTHER.CFG", "SITE2=6\r\n");
  const std::string program = std::string("'") + TAVO_BIN_DIR + "/tavokeys'";
  const std::string here = "cd '" + dir.Path() + "' && ";
  // env -u removes the variable for this run, so a value set in the tester's own environment can't
  // choose the table.
  ASSERT_EQ(
      std::system(
          (here + "env -u TAVO_SITEKEYS " + program + " signing-key new A.KEY >/dev/null").c_str()),
      0);
  // The assignment holds for this one command. OTHER.CFG is a relative name and is found in the
  // directory that cd went to.
  ASSERT_EQ(std::system(
                (here + "TAVO_SITEKEYS=OTHER.CFG " + program + " signing-key new B.KEY >/dev/null")
                    .c_str()),
            0);
  std::string error;
  const std::optional<platform::SecretKey> a = LoadSigningKey(dir / "A.KEY", error);
  const std::optional<platform::SecretKey> b = LoadSigningKey(dir / "B.KEY", error);
  ASSERT_TRUE(a && b) << error;
  // Each table must carry the public half of the key from its own run, so a signer added to the
  // wrong table shows up.
  EXPECT_EQ(LoadSiteKeys(dir / "SITEKEYS.CFG", error)->signer, platform::PublicKeyOf(*a));
  EXPECT_EQ(LoadSiteKeys(dir / "OTHER.CFG", error)->signer, platform::PublicKeyOf(*b));
}

// Refused with nothing made and the table as it was.
TEST_F(TavokeysTest, SigningKeyNewRefusals) {
  dir.Write("SIGNED.CFG", "SITE1=5\r\nSIGNER=" + std::string(43, 'A') + "=\r\n");
  dir.Write("PLAIN.CFG", "SITE1=5\r\n");
  dir.Write("OPEN.CFG", "SITE1=5\r\n", 0644);
  dir.Write("TAKEN.KEY", "mine\n");
  struct Case {
    std::string key, table, says;
  } cases[] = {
      {"NEW.KEY", "SIGNED.CFG", "has a SIGNER line already"},
      {"NEW.KEY", "OPEN.CFG", "chmod 600"},
      {"NEW.KEY", "MISSING.CFG", "not found"},
      {"TAKEN.KEY", "PLAIN.CFG", "TAKEN.KEY exists; a signing key is never overwritten"},
  };
  // The first three cases share NEW.KEY, so a key made in spite of a refusal would also disturb
  // the cases that follow.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + " " + c.table);
    // Taken before the run and compared after it, for the table and the key alike. That includes
    // NEW.KEY and MISSING.CFG, which do not exist beforehand.
    const std::string table = testsupport::EntryDescription(dir / c.table) + Slurp(dir / c.table);
    const std::string key = testsupport::EntryDescription(dir / c.key) + Slurp(dir / c.key);
    Outcome run = Tavokeys("signing-key new " + Quoted(c.key) + " " + Quoted(c.table));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    // The first line break must be the last character. An empty message would pass as well, since
    // npos equals size() - 1 for size 0, but the check before this one rules that out.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line";
    EXPECT_EQ(testsupport::EntryDescription(dir / c.table) + Slurp(dir / c.table), table);
    EXPECT_EQ(testsupport::EntryDescription(dir / c.key) + Slurp(dir / c.key), key);
    EXPECT_FALSE(std::filesystem::exists(dir / "~SITEKEY.TMP"));
  }
}

}  // namespace
}  // namespace kit
