// A signed network end to end, with the built programs as administrator and
// sysop run them: tavokeys makes the key table and the signing key, tavomgr
// compiles, tavokeys hands site 3 its line with the SIGNER line, pbtavo
// converts. Then every pair that is not the administrator's next one is
// refused in its own line, with the five ProBoard files, PBTAVO.SEQ and the
// log as they were.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <optional>

#include "converter/signature_check.h"
#include "converter/site_sequence.h"
#include "formats/signature_file.h"
#include "formats/user_record.h"
#include "site_fixture.h"
#include "test-support/unusual_files.h"

namespace converter::testing {
namespace {

using testsupport::ShellQuoted;

constexpr int kSite = 3;

// USERS.TVO and USERS.SIG as they travel to the site; no signature file
// when `sig` is empty.
struct Pair {
  std::vector<std::uint8_t> tvo;
  std::optional<std::vector<std::uint8_t>> sig;
};

formats::SignatureFile SignatureOf(const Pair& pair) {
  const std::string text(pair.sig->begin(), pair.sig->end());
  std::optional<formats::SignatureFile> parsed = formats::ParseSignatureFile(text);
  EXPECT_TRUE(parsed);
  return parsed.value_or(formats::SignatureFile{});
}

std::vector<std::uint8_t> Bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Text without blanks and line ends, for a line that names a long path and
// so wraps at the screen's 80 columns wherever the path's length puts it.
std::string WithoutBlanks(std::string text) {
  std::erase_if(text, [](char c) { return c == ' ' || c == '\n'; });
  return text;
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

class SignedSite : public ::testing::Test {
 protected:
  void SetUp() override {
    StartKit();
    LayOutSite(Prog(), Pb(), Users());
    const formats::ConverterSettings settings = TestSettings(kSite);
    WriteBytes(Prog() / "PBTAVO.CFG", {settings.bytes.begin(), settings.bytes.end()});
    fs::create_directories(Work());
    WriteProBoardFiles(Users(), {MakeSiteUser("Known User", 50)});
    MakeNetwork(Admin());
    fs::remove(Prog() / "SITEKEYS.CFG");
    ASSERT_EQ(Tavokeys(Admin(), "extract 3 SITEKEYS.CFG -o " +
                                    ShellQuoted((Prog() / "SITEKEYS.CFG").string()))
                  .exitCode,
              0);
  }

  fs::path Admin() const { return dir_.path() / "admin"; }
  fs::path Prog() const { return dir_.path() / "prog"; }
  fs::path Pb() const { return dir_.path() / "pb"; }
  fs::path Users() const { return dir_.path() / "pb/users"; }
  fs::path Work() const { return dir_.path() / "work"; }
  fs::path Sequence() const { return Prog() / kSequenceFileName; }

  static testsupport::ShellOutcome Tavokeys(const fs::path& in, const std::string& arguments) {
    return testsupport::Shell("cd " + ShellQuoted(in.string()) + " && env -u TAVO_SITEKEYS " +
                              ShellQuoted(std::string(TAVO_BIN_DIR) + "/tavokeys") + " " +
                              arguments);
  }

  // An administrator's directory with a key table and a signing key.
  static void MakeNetwork(const fs::path& admin) {
    fs::create_directories(admin);
    ASSERT_EQ(Tavokeys(admin, "new SITEKEYS.CFG").exitCode, 0);
    const testsupport::ShellOutcome made = Tavokeys(admin, "signing-key new TAVOSIGN.KEY");
    ASSERT_EQ(made.exitCode, 0) << made.output;
  }

  // tavomgr /C in `admin` over a database of these users (in name order).
  static Pair Compile(const fs::path& admin, const std::vector<std::string>& names) {
    std::vector<std::uint8_t> database;
    std::int32_t key = 1234567;
    for (const std::string& name : names) {
      formats::UserRecord record;
      record.SetName(name);
      record.EncodeKey(key++);
      record.SetSecurity(30);
      record.SetSubDate(DaysFromToday(100));
      record.SetAttribute(1);
      database.insert(database.end(), record.bytes().begin(), record.bytes().end());
    }
    WriteBytes(admin / "USERS.TDB", database);
    const testsupport::ShellOutcome run = testsupport::Shell(
        "cd " + ShellQuoted(admin.string()) + " && env -u TAVO_SIGNING_KEY -u TAVO_SITEKEYS " +
        ShellQuoted(std::string(TAVO_BIN_DIR) + "/tavomgr") + " /C");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return {ReadBytes(admin / "USERS.TVO"), ReadBytes(admin / "USERS.SIG")};
  }

  void Deliver(const Pair& pair) {
    WriteBytes(Work() / "USERS.TVO", pair.tvo);
    fs::remove(Work() / "USERS.SIG");
    if (pair.sig) WriteBytes(Work() / "USERS.SIG", *pair.sig);
  }

  testsupport::ShellOutcome Pbtavo(const std::string& options = "") const {
    return testsupport::Shell("cd " + ShellQuoted(Work().string()) +
                              " && env -u TAVO_SITEKEYS PB=" + ShellQuoted(Pb().string()) +
                              " timeout -s KILL 60 " + ShellQuoted((Prog() / "pbtavo").string()) +
                              " " + options);
  }

  std::string SequenceText() const {
    return fs::exists(Sequence()) ? ReadText(Sequence()) : std::string("(none)");
  }

  TempDir dir_;
};

// A pair that spoils the administrator's next one, and the line that
// refuses it.
struct Spoilt {
  const char* what;
  std::function<Pair()> pair;
  const char* line;
};

TEST_F(SignedSite, ConvertsTheAdministratorsCompilesAndRefusesEveryOtherPairUntouched) {
  const Pair first = Compile(Admin(), {"Ann Able", "Known User"});
  Deliver(first);
  testsupport::ShellOutcome run = Pbtavo();
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "1 New users were added to database.")) << run.output;
  EXPECT_EQ(SequenceText(), std::to_string(SignatureOf(first).sequence) + "\r\n");
  struct stat st {};
  ASSERT_EQ(stat(Sequence().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  const Pair next = Compile(Admin(), {"Ann Able", "Bob Baker", "Known User"});
  const Pair again = Compile(Admin(), {"Ann Able", "Bob Baker", "Known User"});
  const fs::path elsewhere = dir_.path() / "other-network";
  MakeNetwork(elsewhere);
  const Pair foreign = Compile(elsewhere, {"Ann Able", "Bob Baker", "Known User"});
  ASSERT_EQ(next.tvo.size(), again.tvo.size());

  const auto changedByte = [&](std::size_t at) {
    Pair pair = next;
    pair.tvo[at] ^= 0x01;
    return pair;
  };
  // Cut in transit, with its genuine USERS.SIG.
  const auto cut = [&](std::size_t keep) {
    return Pair{{next.tvo.begin(), next.tvo.begin() + std::ptrdiff_t(keep)}, next.sig};
  };
  const std::vector<Spoilt> cases = {
      {"USERS.TVO cut at the header", [&] { return cut(5); }, kSignatureSizeDiffers},
      {"USERS.TVO cut in a packet", [&] { return cut(next.tvo.size() - 6); },
       kSignatureSizeDiffers},
      {"USERS.TVO one byte short", [&] { return cut(next.tvo.size() - 1); }, kSignatureSizeDiffers},
      {"a byte at the start of USERS.TVO", [&] { return changedByte(0); }, kSignatureDoesNotVerify},
      {"a byte in the middle of USERS.TVO", [&] { return changedByte(next.tvo.size() / 2); },
       kSignatureDoesNotVerify},
      {"a byte at the end of USERS.TVO", [&] { return changedByte(next.tvo.size() - 1); },
       kSignatureDoesNotVerify},
      {"a byte of the signature",
       [&] {
         formats::SignatureFile signature = SignatureOf(next);
         signature.signature[17] ^= 0x40;
         return Pair{next.tvo, Bytes(formats::SignatureFileText(signature))};
       },
       kSignatureDoesNotVerify},
      {"USERS.SIG of another compile of the same users",
       [&] {
         return Pair{next.tvo, again.sig};
       },
       kSignatureDoesNotVerify},
      {"USERS.SIG of the compile before",
       [&] {
         return Pair{next.tvo, first.sig};
       },
       kSignatureSizeDiffers},
      {"USERS.SIG missing",
       [&] {
         return Pair{next.tvo, std::nullopt};
       },
       kSignatureMissing},
      {"USERS.SIG damaged",
       [&] {
         Pair pair = next;
         pair.sig->resize(pair.sig->size() - 10);
         return pair;
       },
       kSignatureDamaged},
      {"the previous genuine pair again", [&] { return Pair(first); }, kSignatureNotNewer},
      {"a pair of another network", [&] { return Pair(foreign); }, kSignatureDoesNotVerify},
  };
  const std::vector<std::vector<std::uint8_t>> site = ProBoardFileBytes(Users());
  const std::string sequence = SequenceText();
  const std::string log = ReadText(Work() / "PBTAVO.LOG");
  for (const Spoilt& c : cases) {
    SCOPED_TRACE(c.what);
    Deliver(c.pair());
    run = Pbtavo();
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_EQ(Count(run.output, c.line), 1u) << run.output;
    EXPECT_EQ(Count(run.output, "ERROR"), 1u) << run.output;
    EXPECT_EQ(ProBoardFileBytes(Users()), site);
    EXPECT_EQ(SequenceText(), sequence);
    EXPECT_EQ(ReadText(Work() / "PBTAVO.LOG"), log);
  }

  Deliver(next);
  run = Pbtavo();
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "1 New users were added to database.")) << run.output;
  EXPECT_EQ(ReadBbsUsers(Users()).size(), 3u);
  EXPECT_EQ(SequenceText(), std::to_string(SignatureOf(next).sequence) + "\r\n");
}

// A dry run checks the pair as a run does but records no sequence; an undo
// puts back the sequence the undone run replaced, so that the same pair
// converts again, and a second pair after it is still refused as stale.
TEST_F(SignedSite, DryRunRecordsNoSequenceAndAnUndoPutsTheLastOneBack) {
  const Pair first = Compile(Admin(), {"Ann Able", "Known User"});
  Deliver(first);
  ASSERT_EQ(Pbtavo().exitCode, 0);
  const std::string afterFirst = SequenceText();
  const std::vector<std::vector<std::uint8_t>> siteAfterFirst = ProBoardFileBytes(Users());

  const Pair next = Compile(Admin(), {"Ann Able", "Bob Baker", "Known User"});
  Deliver(next);
  testsupport::ShellOutcome run = Pbtavo("--dry-run");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "1 New users would be added")) << run.output;
  EXPECT_EQ(SequenceText(), afterFirst);
  Deliver(first);
  run = Pbtavo("--dry-run");
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_EQ(Count(run.output, kSignatureNotNewer), 1u) << run.output;

  Deliver(next);
  ASSERT_EQ(Pbtavo().exitCode, 0);
  EXPECT_EQ(SequenceText(), std::to_string(SignatureOf(next).sequence) + "\r\n");
  run = Pbtavo("--undo");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(SequenceText(), afterFirst);
  EXPECT_EQ(ProBoardFileBytes(Users()), siteAfterFirst);
  run = Pbtavo();
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(ReadBbsUsers(Users()).size(), 3u);
  Deliver(first);
  run = Pbtavo();
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_EQ(Count(run.output, kSignatureNotNewer), 1u) << run.output;
}

// The undo of the first signed run at a site takes PBTAVO.SEQ away again.
TEST_F(SignedSite, UndoOfTheFirstSignedRunLeavesNoSequence) {
  Deliver(Compile(Admin(), {"Ann Able", "Known User"}));
  ASSERT_EQ(Pbtavo().exitCode, 0);
  ASSERT_TRUE(fs::exists(Sequence()));
  const testsupport::ShellOutcome run = Pbtavo("--undo");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_FALSE(fs::exists(Sequence()));
  EXPECT_EQ(Pbtavo().exitCode, 0);
}

// Without a SIGNER line a site converts as it always did: USERS.SIG is not
// looked at, PBTAVO.SEQ not made.
TEST_F(SignedSite, SiteWithoutASignerLineConvertsSignedAndUnsignedFilesAlike) {
  WriteSiteKeys(Prog() / "SITEKEYS.CFG", "SITE3=55501234\n");
  const Pair compiled = Compile(Admin(), {"Ann Able", "Known User"});
  for (const Pair& pair : {compiled, Pair{compiled.tvo, std::nullopt},
                           Pair{compiled.tvo, Bytes("not a signature\r\n")}}) {
    Deliver(pair);
    const testsupport::ShellOutcome run = Pbtavo();
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_FALSE(fs::exists(Sequence()));
  }
}

// USERS.SIG, PBTAVO.SEQ and the SIGNER line as a DOS machine or an ASCII
// transfer gives them, or as a Unix one does: read alike.
TEST_F(SignedSite, SignatureSequenceAndSignerLineReadWithEitherLineEnd) {
  const auto withEnds = [](std::vector<std::uint8_t> bytes, const std::string& end) {
    std::string text(bytes.begin(), bytes.end()), out;
    std::erase(text, '\r');
    for (char c : text) out += c == '\n' ? end : std::string(1, c);
    return Bytes(out);
  };
  const std::vector<std::uint8_t> keys = ReadBytes(Prog() / "SITEKEYS.CFG");
  const Pair compiled = Compile(Admin(), {"Ann Able", "Known User"});
  for (const std::string end : {"\n", "\r\n"}) {
    SCOPED_TRACE(end == "\n" ? "LF" : "CR LF");
    WriteBytes(Prog() / "SITEKEYS.CFG", withEnds(keys, end));
    fs::permissions(Prog() / "SITEKEYS.CFG", fs::perms::owner_read | fs::perms::owner_write);
    WriteBytes(Sequence(), Bytes("1" + end));
    fs::permissions(Sequence(), fs::perms::owner_read | fs::perms::owner_write);
    Deliver({compiled.tvo, withEnds(*compiled.sig, end)});
    const testsupport::ShellOutcome run = Pbtavo();
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(SequenceText(), std::to_string(SignatureOf(compiled).sequence) + "\r\n");
  }
}

// PBTAVO.SEQ under the rules of the key files: what is no regular file is
// never waited on, what others could write is refused, a damaged number is
// not taken for none; each in one line, with nothing changed.
TEST_F(SignedSite, SequenceFileThatCannotBeTrustedRefusesTheRun) {
  struct Case {
    const char* what;
    std::function<bool(const fs::path&)> make;
    const char* line;
  };
  const auto special = [](testsupport::SpecialFile kind) {
    return [kind](const fs::path& path) { return testsupport::MakeSpecialFile(path, kind); };
  };
  const auto text = [](const std::string& content, fs::perms mode) {
    return [content, mode](const fs::path& path) {
      WriteText(path, content);
      fs::permissions(path, mode);
      return true;
    };
  };
  const fs::perms ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
  constexpr const char* kOpen = "readable or writable by group or others";
  const std::vector<Case> cases = {
      {"a FIFO", special(testsupport::SpecialFile::kFifo), "not a regular file"},
      {"a directory", special(testsupport::SpecialFile::kDirectory), "not a regular file"},
      {"a device", special(testsupport::SpecialFile::kDevice), "not a regular file"},
      {"writable by others", text("5\r\n", ownerOnly | fs::perms::others_write), kOpen},
      {"readable by the group", text("5\r\n", ownerOnly | fs::perms::group_read), kOpen},
      {"no number", text("five\r\n", ownerOnly), "damaged"},
      {"a second line", text("5\r\n6\r\n", ownerOnly), "damaged"},
      {"empty", text("", ownerOnly), "damaged"},
      {"leading zeros", text("05\r\n", ownerOnly), "damaged"},
  };
  Deliver(Compile(Admin(), {"Ann Able", "Known User"}));
  const std::vector<std::vector<std::uint8_t>> site = ProBoardFileBytes(Users());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Sequence());
    if (!c.make(Sequence())) {
      std::cout << "no " << c.what << " can be made here; not tried\n";
      continue;
    }
    const std::string entry = testsupport::EntryDescription(Sequence());
    const testsupport::ShellOutcome run = Pbtavo();
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_TRUE(
        Contains(WithoutBlanks(run.output), WithoutBlanks(Sequence().string() + ": " + c.line)))
        << run.output;
    EXPECT_EQ(Count(run.output, "ERROR"), 1u) << run.output;
    EXPECT_EQ(ProBoardFileBytes(Users()), site);
    EXPECT_EQ(testsupport::EntryDescription(Sequence()), entry);
  }
}

// A link at PBTAVO.SEQ is read through, as the key table is, but replaced
// by the new file, never written through.
TEST_F(SignedSite, SequenceFileBehindALinkIsReadAndReplacedNotWrittenThrough) {
  const fs::path target = dir_.path() / "elsewhere.seq";
  WriteText(target, "5\r\n");
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink(target, Sequence());
  const Pair compiled = Compile(Admin(), {"Ann Able", "Known User"});
  Deliver(compiled);
  const testsupport::ShellOutcome run = Pbtavo();
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(ReadText(target), "5\r\n");
  EXPECT_EQ(testsupport::EntryDescription(Sequence()), "file");
  EXPECT_EQ(ReadText(Sequence()), std::to_string(SignatureOf(compiled).sequence) + "\r\n");
}

}  // namespace
}  // namespace converter::testing
