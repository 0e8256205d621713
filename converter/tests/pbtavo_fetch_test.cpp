// The network's own channel end to end, with the built programs: tavomgr
// compiles and publishes into a directory that a real nginx serves (or a
// site reads as a mounted share, file://), and pbtavo --fetch takes the pair
// from there. Every pair or server that is not the administrator's next one
// is refused in one line naming the URL, with the site's five user files,
// its stored pair, PBTAVO.SEQ and its log byte-identical.

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "converter/site_sequence.h"
#include "formats/signature_file.h"
#include "formats/user_record.h"
#include "kit/signing_key.h"
#include "platform/record_file.h"
#include "site_fixture.h"
#include "test-support/unusual_files.h"
#include "test-support/web_server.h"

namespace converter::testing {
namespace {

using testsupport::ShellOutcome;
using testsupport::ShellQuoted;

constexpr int kSite = 3;
// Short timeouts and pauses, so that a stopped or slow server is given up
// on within a second or two: connect, total, pause in milliseconds.
constexpr char kQuickLimits[] = "TAVO_FETCH_LIMITS=400,1500,20";

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Without blanks and line ends: a line naming a long URL wraps at 80 columns.
std::string Flat(std::string text) {
  std::erase_if(text, [](char c) { return c == ' ' || c == '\n'; });
  return text;
}

ShellOutcome In(const fs::path& dir, const std::string& command) {
  return testsupport::Shell("cd " + ShellQuoted(dir.string()) +
                            " && env -u TAVO_SITEKEYS -u TAVO_SIGNING_KEY " + command);
}

std::string Program(const char* name) {
  return ShellQuoted(std::string(TAVO_BIN_DIR) + "/" + name);
}

// The administrator's side: the key table, the signing key, USERS.TDB.
class Administrator {
 public:
  explicit Administrator(fs::path dir) : dir_(std::move(dir)) {
    fs::create_directories(dir_);
    EXPECT_EQ(In(dir_, Program("tavokeys") + " new SITEKEYS.CFG").exitCode, 0);
    EXPECT_EQ(In(dir_, Program("tavokeys") + " signing-key new TAVOSIGN.KEY").exitCode, 0);
  }
  const fs::path& Dir() const { return dir_; }

  void WriteDatabase(const std::vector<std::string>& names) const {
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
    WriteBytes(dir_ / "USERS.TDB", database);
  }
  // tavomgr /C over these users, then publish into `serve`.
  void CompileAndPublish(const std::vector<std::string>& names, const fs::path& serve) const {
    WriteDatabase(names);
    const ShellOutcome run =
        In(dir_, Program("tavomgr") + " /C --publish " + ShellQuoted(serve.string()));
    ASSERT_EQ(run.exitCode, 0) << run.output;
  }
  // USERS.SIG of the last compile signed again as if made `days` earlier.
  void SignAsOf(int days) const {
    std::string error;
    const std::optional<platform::SecretKey> key =
        kit::LoadSigningKey((dir_ / "TAVOSIGN.KEY").string(), error);
    ASSERT_TRUE(key) << error;
    platform::RecordFile tvo;
    tvo.Assign((dir_ / "USERS.TVO").string());
    ASSERT_TRUE(tvo.Reset(1, platform::FileAccess::kReadOnly));
    const std::int64_t sequence = Signature().sequence - std::int64_t(days) * 86'400;
    WriteText(dir_ / "USERS.SIG",
              formats::SignatureFileText(formats::SignCompiledFile(tvo, sequence, *key)));
  }
  formats::SignatureFile Signature() const {
    const std::string text = ReadText(dir_ / "USERS.SIG");
    return formats::ParseSignatureFile(text).value_or(formats::SignatureFile{});
  }
  // SITEKEYS.CFG of site 3 with its SIGNER line.
  void HandOutSiteKeys(const fs::path& to) const {
    fs::remove(to);
    ASSERT_EQ(
        In(dir_, Program("tavokeys") + " extract 3 SITEKEYS.CFG -o " + ShellQuoted(to.string()))
            .exitCode,
        0);
  }

 private:
  fs::path dir_;
};

// A site of its own directories under `root`: prog/, pb/, pb/users, work/
// (the current directory, where USERS.TVO, USERS.SIG and PBTAVO.LOG lie).
class Site {
 public:
  Site(fs::path root, const Administrator& admin) : root_(std::move(root)) {
    LayOutSite(Prog(), Pb(), Users());
    const formats::ConverterSettings settings = TestSettings(kSite);
    WriteBytes(Prog() / "PBTAVO.CFG", {settings.bytes.begin(), settings.bytes.end()});
    fs::create_directories(Work());
    WriteProBoardFiles(Users(), {MakeSiteUser("Known User", 50)});
    admin.HandOutSiteKeys(Prog() / "SITEKEYS.CFG");
  }
  fs::path Prog() const { return root_ / "prog"; }
  fs::path Pb() const { return root_ / "pb"; }
  fs::path Users() const { return root_ / "pb/users"; }
  fs::path Work() const { return root_ / "work"; }

  ShellOutcome Pbtavo(const std::string& options,
                      const std::string& environment = kQuickLimits) const {
    return In(Work(), environment + " PB=" + ShellQuoted(Pb().string()) + " timeout -s KILL 60 " +
                          ShellQuoted((Prog() / "pbtavo").string()) + " " + options);
  }
  ShellOutcome Fetch(const std::string& url, const std::string& more = "") const {
    return Pbtavo("--fetch " + ShellQuoted(url) + " " + more);
  }

  // Everything a refused fetch must leave as it was.
  struct State {
    std::vector<std::vector<std::uint8_t>> users;
    std::optional<std::string> tvo, sig, sequence, log;
    friend bool operator==(const State&, const State&) = default;
  };
  State Now() const {
    const auto text = [](const fs::path& file) -> std::optional<std::string> {
      if (!fs::exists(file)) return std::nullopt;
      return ReadText(file);
    };
    return {ProBoardFileBytes(Users()), text(Work() / "USERS.TVO"), text(Work() / "USERS.SIG"),
            text(Prog() / kSequenceFileName), text(Work() / "PBTAVO.LOG")};
  }

 private:
  fs::path root_;
};

class FetchedSite : public ::testing::Test {
 protected:
  void SetUp() override {
    StartKit();
    fs::create_directories(Serve());
  }
  fs::path Serve() const { return dir_.path() / "serve"; }
  fs::path Root() const { return dir_.path(); }
  std::string FileUrl() const { return "file://" + Serve().string(); }

  // nginx serving Serve(), or the reason the test is skipped.
  bool StartServer() {
    if (!testsupport::WebServer::Available()) return false;
    server_.emplace(Serve().string(), (Root() / "nginx").string());
    std::string error;
    if (!server_->Start(error)) {
      ADD_FAILURE() << error;
      return false;
    }
    return true;
  }

  TempDir dir_;
  Administrator admin_{dir_.path() / "admin"};
  std::optional<testsupport::WebServer> server_;
};

#define START_SERVER_OR_SKIP()                                                       \
  do {                                                                               \
    if (!testsupport::WebServer::Available()) {                                      \
      GTEST_SKIP() << testsupport::kNginxPath << " is missing: install nginx-light"; \
    }                                                                                \
    ASSERT_TRUE(StartServer());                                                      \
  } while (false)

// A newer pair is fetched, stored and converted, and leaves the site as the
// same pair copied by hand does; the same pair again is up to date, writes
// nothing and, with -q, prints nothing. Over http and file:// alike.
TEST_F(FetchedSite, NewerPairIsConvertedAsAHandCopyAndTheSamePairAgainIsUpToDate) {
  START_SERVER_OR_SKIP();
  admin_.CompileAndPublish({"Ann Able", "Known User"}, Serve());
  const formats::SignatureFile signature = admin_.Signature();
  EXPECT_EQ(fs::exists(Serve() / formats::PublishedCompiledName(signature.sequence)), true);

  Site byHand(Root() / "by-hand", admin_);
  fs::copy_file(admin_.Dir() / "USERS.TVO", byHand.Work() / "USERS.TVO");
  fs::copy_file(admin_.Dir() / "USERS.SIG", byHand.Work() / "USERS.SIG");
  ASSERT_EQ(byHand.Pbtavo("").exitCode, 0);

  for (const std::string& url : {server_->Url(), FileUrl()}) {
    SCOPED_TRACE(url);
    Site site(Root() / ("site-" + std::to_string(url.size())), admin_);
    ShellOutcome run = site.Fetch(url);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, "1 New users were added to database.")) << run.output;
    EXPECT_EQ(ProBoardFileBytes(site.Users()), ProBoardFileBytes(byHand.Users()));
    EXPECT_EQ(ReadBytes(site.Work() / "USERS.TVO"), ReadBytes(admin_.Dir() / "USERS.TVO"));
    EXPECT_EQ(ReadBytes(site.Work() / "USERS.SIG"), ReadBytes(admin_.Dir() / "USERS.SIG"));
    EXPECT_EQ(ReadText(site.Prog() / kSequenceFileName),
              std::to_string(signature.sequence) + "\r\n");

    const Site::State before = site.Now();
    run = site.Fetch(url);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, "USERS.TVO is up to date: compiled ")) << run.output;
    EXPECT_FALSE(Contains(run.output, "New users")) << run.output;
    EXPECT_EQ(site.Now(), before);
    run = site.Fetch(url, "-q");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(site.Now(), before);
  }
}

// What the served directory may hold instead of the administrator's next
// pair, or a server that is not there to answer: each refused in one line
// naming the URL, the site untouched; the genuine pair put back converts.
TEST_F(FetchedSite, EveryBadPairOrServerIsRefusedWithTheSiteUntouched) {
  START_SERVER_OR_SKIP();
  admin_.CompileAndPublish({"Ann Able", "Known User"}, Serve());
  const fs::path firstServed = Root() / "served-first";
  fs::copy(Serve(), firstServed);
  Site site(Root() / "site", admin_);
  ASSERT_EQ(site.Fetch(server_->Url()).exitCode, 0);

  admin_.CompileAndPublish({"Ann Able", "Bob Baker", "Known User"}, Serve());
  const formats::SignatureFile next = admin_.Signature();
  const std::string compiledName = formats::PublishedCompiledName(next.sequence);
  const fs::path compiled = Serve() / compiledName;
  const std::vector<std::uint8_t> genuine = ReadBytes(compiled);
  const std::string genuineSig = ReadText(Serve() / "USERS.SIG");

  struct Case {
    const char* what;
    std::function<void()> spoil;
    std::string path;  // what the URL adds to the server's
    std::string line;  // a part of the one refusing line
    std::string limits = kQuickLimits;
  };
  const std::string sigUrl = "/USERS.SIG", tvoUrl = "/" + compiledName;
  const std::vector<Case> cases = {
      {"a forged USERS.SIG",
       [&] {
         formats::SignatureFile forged = next;
         forged.signature[5] ^= 0x10;
         WriteText(Serve() / "USERS.SIG", formats::SignatureFileText(forged));
       },
       "", tvoUrl + "does not verify under SIGNER"},
      {"a changed byte of the compiled file",
       [&] {
         std::vector<std::uint8_t> bytes = genuine;
         bytes[bytes.size() / 2] ^= 0x01;
         WriteBytes(compiled, bytes);
       },
       "", tvoUrl + "does not verify under SIGNER"},
      {"a cut compiled file",
       [&] {
         WriteBytes(compiled, {genuine.begin(), genuine.end() - 7});
       },
       "", tvoUrl + "is cut:"},
      {"a compiled file longer than SIZE",
       [&] {
         std::vector<std::uint8_t> bytes = genuine;
         bytes.push_back(0);
         WriteBytes(compiled, bytes);
       },
       "", tvoUrl + "is longer than the " + std::to_string(genuine.size()) + " bytes"},
      {"a forged USERS.SIG naming a size no memory holds",
       [&] {
         formats::SignatureFile forged = next;
         forged.compiledSize = 1'000'000'000'000'000;
         WriteText(Serve() / "USERS.SIG", formats::SignatureFileText(forged));
         // Asked for, it would not be found: the refusal comes first.
         fs::remove(compiled);
       },
       "", sigUrl + "names a USERS.TVO of 1000000000000000 bytes, more than the memory free"},
      {"no compiled file (404)", [&] { fs::remove(compiled); }, "", tvoUrl + ":notfoundthere"},
      {"no USERS.SIG (404)", [&] { fs::remove(Serve() / "USERS.SIG"); }, "",
       sigUrl + ":notfoundthere"},
      {"a damaged USERS.SIG", [&] { WriteText(Serve() / "USERS.SIG", "TAVO USERS.SIG 1\r\n"); }, "",
       sigUrl + "isdamaged"},
      {"a server that answers too slowly", [] {}, "/slow", sigUrl + ":Operationtimedout",
       // Given up on soon: the server would take most of a minute.
       "TAVO_FETCH_LIMITS=300,400,10"},
      {"a redirect to another scheme", [] {}, "/elsewhere", sigUrl + ":"},
      {"a stopped server", [&] { server_->Stop(); }, "", sigUrl + ":"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Site::State before = site.Now();
    c.spoil();
    const std::string url = server_->Url() + c.path;
    const ShellOutcome run = site.Pbtavo("--fetch " + ShellQuoted(url), c.limits);
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_TRUE(Contains(Flat(run.output), Flat("ERROR:cannotfetch" + url + c.line)) ||
                Contains(Flat(run.output), Flat("ERROR:" + url + c.line)))
        << run.output;
    EXPECT_EQ(Flat(run.output).find("ERROR"), Flat(run.output).rfind("ERROR")) << run.output;
    EXPECT_EQ(site.Now(), before);
    // The genuine pair back in place, for the next case.
    fs::remove_all(Serve());
    fs::create_directories(Serve());
    WriteBytes(compiled, genuine);
    WriteText(Serve() / "USERS.SIG", genuineSig);
  }

  std::string error;
  ASSERT_TRUE(server_->Start(error)) << error;
  ShellOutcome run = site.Fetch(server_->Url());
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "1 New users were added to database.")) << run.output;

  // The pair before, genuine, served again once the site has a newer one.
  const Site::State before = site.Now();
  fs::remove_all(Serve());
  fs::copy(firstServed, Serve());
  run = site.Fetch(server_->Url());
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_TRUE(Contains(Flat(run.output), Flat("ERROR: " + server_->Url() + sigUrl +
                                              " is older than the last USERS.TVO converted here")))
      << run.output;
  EXPECT_EQ(site.Now(), before);
}

// The same refusals over file://, for a site that reads a mounted share.
TEST_F(FetchedSite, MountedShareIsRefusedAndMendedAsAServerIs) {
  admin_.CompileAndPublish({"Ann Able", "Known User"}, Serve());
  const formats::SignatureFile signature = admin_.Signature();
  const fs::path compiled = Serve() / formats::PublishedCompiledName(signature.sequence);
  const std::vector<std::uint8_t> genuine = ReadBytes(compiled);
  Site site(Root() / "site", admin_);
  for (const auto& spoil : std::vector<std::function<void()>>{
           [&] { fs::remove(compiled); },
           [&] {
             WriteBytes(compiled, {genuine.begin(), genuine.end() - 1});
           },
           [&] {
             std::vector<std::uint8_t> bytes = genuine;
             bytes.back() ^= 0x80;
             WriteBytes(compiled, bytes);
           }}) {
    const Site::State before = site.Now();
    spoil();
    const ShellOutcome run = site.Fetch(FileUrl());
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_TRUE(Contains(Flat(run.output), Flat(FileUrl()))) << run.output;
    EXPECT_EQ(site.Now(), before);
    WriteBytes(compiled, genuine);
  }
  EXPECT_EQ(site.Fetch(FileUrl()).exitCode, 0);
}

// What anyone who writes to the share can put there in place of a file: a
// FIFO, whose open and reads would wait for a writer past every timeout with
// the site lock held, a directory or a device. Each is refused at once, as
// USERS.SIG and as the compiled file alike, and the site stays as it was.
TEST_F(FetchedSite, ShareHoldingNoRegularFileIsRefusedAtOnce) {
  admin_.CompileAndPublish({"Ann Able", "Known User"}, Serve());
  const formats::SignatureFile signature = admin_.Signature();
  const fs::path compiled = Serve() / formats::PublishedCompiledName(signature.sequence);
  const std::vector<std::uint8_t> genuine = ReadBytes(compiled);
  const std::string genuineSig = ReadText(Serve() / "USERS.SIG");
  Site site(Root() / "site", admin_);
  for (const fs::path& where : {Serve() / "USERS.SIG", compiled}) {
    for (const testsupport::SpecialFile kind :
         {testsupport::SpecialFile::kFifo, testsupport::SpecialFile::kDirectory,
          testsupport::SpecialFile::kDevice}) {
      SCOPED_TRACE(testsupport::SpecialFileName(kind) + " as " + where.filename().string());
      fs::remove(where);
      if (!testsupport::MakeSpecialFile(where.string(), kind)) continue;
      const Site::State before = site.Now();
      // Seconds, not the minute of Fetch: a wait for a writer is the fault.
      const ShellOutcome run = In(
          site.Work(), std::string(kQuickLimits) + " PB=" + ShellQuoted(site.Pb().string()) +
                           " timeout -s KILL 5 " + ShellQuoted((site.Prog() / "pbtavo").string()) +
                           " --fetch " + ShellQuoted(FileUrl()));
      EXPECT_EQ(run.exitCode, 1) << run.output;
      EXPECT_TRUE(
          Contains(Flat(run.output), Flat(where.filename().string() + ": not a regular file")))
          << run.output;
      EXPECT_EQ(site.Now(), before);
      fs::remove(where);
      WriteBytes(compiled, genuine);
      WriteText(Serve() / "USERS.SIG", genuineSig);
    }
  }
  EXPECT_EQ(site.Fetch(FileUrl()).exitCode, 0);
}

// A pair compiled longer ago than --max-age is converted all the same, with
// a warning that -q still prints and the log keeps; the site then up to
// date keeps warning while nothing newer comes. A younger limit is silent.
TEST_F(FetchedSite, PairOlderThanTheMaxAgeIsConvertedWithAWarning) {
  admin_.WriteDatabase({"Ann Able", "Known User"});
  ASSERT_EQ(In(admin_.Dir(), Program("tavomgr") + " /C").exitCode, 0);
  // Signed again as the compile would have signed it 40 days ago.
  admin_.SignAsOf(40);
  if (HasFatalFailure()) return;
  const ShellOutcome published =
      In(admin_.Dir(), Program("tavomgr") + " publish " + ShellQuoted(Serve().string()));
  ASSERT_EQ(published.exitCode, 0) << published.output;

  Site site(Root() / "site", admin_);
  constexpr char kWarning[] = "WARNING: the newest USERS.TVO to be had is over ";
  ShellOutcome run = site.Fetch(FileUrl(), "-q");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(Contains(Flat(run.output), Flat(kWarning))) << run.output;
  EXPECT_TRUE(Contains(Flat(run.output), "over30daysold")) << run.output;
  EXPECT_EQ(ReadBbsUsers(site.Users()).size(), 2u);
  EXPECT_TRUE(Contains(ReadText(site.Work() / "PBTAVO.LOG"), kWarning));
  EXPECT_EQ(ReadText(site.Work() / "PBTAVO.LOG").find(kWarning),
            ReadText(site.Work() / "PBTAVO.LOG").rfind(kWarning));

  run = site.Fetch(FileUrl(), "--max-age 7 -q");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(Contains(Flat(run.output), "over7daysold")) << run.output;
  run = site.Fetch(FileUrl(), "--max-age 60 -q");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.output, "");
}

// A genuine pair the site then refuses (here: of another network's tag)
// leaves the stored pair, PBTAVO.SEQ and the user files as they were, and
// the refusal still says that the network was not heard from in --max-age.
TEST_F(FetchedSite, PairRefusedAfterTheFetchIsNotStoredAndStillWarns) {
  admin_.WriteDatabase({"Ann Able", "Known User"});
  ASSERT_EQ(In(admin_.Dir(), Program("tavomgr") + " /C").exitCode, 0);
  // Signed again as the compile would have signed it 40 days ago.
  admin_.SignAsOf(40);
  if (HasFatalFailure()) return;
  ASSERT_EQ(
      In(admin_.Dir(), Program("tavomgr") + " publish " + ShellQuoted(Serve().string())).exitCode,
      0);

  Site site(Root() / "site", admin_);
  formats::ConverterSettings settings = TestSettings(kSite);
  settings.SetNetworkTag("OTHERNET");
  WriteBytes(site.Prog() / "PBTAVO.CFG", {settings.bytes.begin(), settings.bytes.end()});
  WriteText(site.Work() / "USERS.TVO", "the pair stored before");
  WriteText(site.Work() / "USERS.SIG", "its signature");
  const Site::State before = site.Now();
  const ShellOutcome run = site.Fetch(FileUrl());
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_TRUE(Contains(run.output, "Incorrect PBTAVO database file")) << run.output;
  EXPECT_TRUE(Contains(Flat(run.output), "over30daysold")) << run.output;
  const Site::State after = site.Now();
  EXPECT_EQ(after.users, before.users);
  EXPECT_EQ(after.tvo, before.tvo);
  EXPECT_EQ(after.sig, before.sig);
  EXPECT_EQ(after.sequence, before.sequence);
}

// Publishes under way while the site fetches, and two fetches at once: every
// fetch ends with a pair converted whole, up to date, or refused in a way
// that the next fetch mends; the stored pair always agrees with PBTAVO.SEQ.
TEST_F(FetchedSite, PublishesWhileTheSiteFetchesNeverLeaveAMix) {
  START_SERVER_OR_SKIP();
  admin_.CompileAndPublish({"Ann Able", "Known User"}, Serve());
  Site site(Root() / "site", admin_);
  const std::string publishes = "for n in $(seq 10); do " + Program("tavomgr") + " /C --publish " +
                                ShellQuoted(Serve().string()) + " >/dev/null || exit 1; done";
  const std::string fetch = "PB=" + ShellQuoted(site.Pb().string()) + " " + kQuickLimits + " " +
                            ShellQuoted((site.Prog() / "pbtavo").string()) + " --fetch " +
                            ShellQuoted(server_->Url());
  const fs::path out = Root() / "fetches";
  // Each fetch's exit code and, when refused, its screen, one after the
  // other while the publishes run; then two at once.
  const ShellOutcome both = testsupport::Shell(
      "cd " + ShellQuoted(admin_.Dir().string()) + " && (" + publishes + ") & cd " +
      ShellQuoted(site.Work().string()) + " && for n in $(seq 12); do " + fetch + " > " +
      ShellQuoted(out.string()) + ".$n 2>&1; echo \"fetch $n: $?\"; done; wait $! || echo " +
      "publish failed; (" + fetch + " > /dev/null 2>&1 & " + fetch + " > /dev/null 2>&1; wait); " +
      fetch + " > " + ShellQuoted(out.string()) + ".last 2>&1; echo \"last: $?\"");
  EXPECT_FALSE(Contains(both.output, "publish failed")) << both.output;
  for (int n = 1; n <= 12; ++n) {
    const std::string screen = ReadText(out.string() + "." + std::to_string(n));
    if (Contains(both.output, "fetch " + std::to_string(n) + ": 0")) continue;
    // Refused only because the file that USERS.SIG named was gone by then.
    EXPECT_TRUE(Contains(both.output, "fetch " + std::to_string(n) + ": 1")) << both.output;
    EXPECT_TRUE(Contains(screen, "not found there") || Contains(screen, "is busy") ||
                Contains(screen, "in use"))
        << screen;
    EXPECT_FALSE(Contains(screen, "does not verify")) << screen;
  }
  EXPECT_TRUE(Contains(both.output, "last: 0")) << both.output;
  const std::optional<formats::SignatureFile> stored =
      formats::ParseSignatureFile(ReadText(site.Work() / "USERS.SIG"));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->sequence, admin_.Signature().sequence);
  EXPECT_EQ(ReadText(site.Prog() / kSequenceFileName), std::to_string(stored->sequence) + "\r\n");
  EXPECT_EQ(ReadBytes(site.Work() / "USERS.TVO"), ReadBytes(admin_.Dir() / "USERS.TVO"));
  EXPECT_TRUE(FilesInStep(site.Users(), true));
}

// A fetch killed at any of the writes that store the pair leaves files that
// the next fetch takes up: it ends with the pair converted, as one that ran
// through leaves the site.
TEST_F(FetchedSite, FetchKilledWhileStoringIsMendedByTheNextFetch) {
  admin_.CompileAndPublish({"Ann Able", "Known User"}, Serve());
  Site whole(Root() / "whole", admin_);
  ASSERT_EQ(whole.Fetch(FileUrl()).exitCode, 0);
  // The store's writes: two files, each created, written, synced, renamed
  // and its directory synced.
  for (int write = 1; write <= 12; ++write) {
    SCOPED_TRACE("killed at write " + std::to_string(write));
    Site site(Root() / ("site" + std::to_string(write)), admin_);
    const ShellOutcome cut =
        site.Pbtavo("--fetch " + ShellQuoted(FileUrl()),
                    std::string(kQuickLimits) + " TAVO_EXIT_AT_WRITE=" + std::to_string(write));
    EXPECT_NE(cut.exitCode, 0) << cut.output;
    const ShellOutcome next = site.Fetch(FileUrl());
    EXPECT_EQ(next.exitCode, 0) << next.output;
    EXPECT_EQ(ProBoardFileBytes(site.Users()), ProBoardFileBytes(whole.Users()));
    EXPECT_EQ(ReadBytes(site.Work() / "USERS.TVO"), ReadBytes(whole.Work() / "USERS.TVO"));
  }
}

// Refused before a byte is fetched: a site without a SIGNER line, a URL of
// another scheme.
TEST_F(FetchedSite, FetchIsRefusedWithoutASignerOrForAnotherScheme) {
  admin_.CompileAndPublish({"Ann Able", "Known User"}, Serve());
  Site site(Root() / "site", admin_);
  struct Case {
    std::function<void()> make;
    std::string url, line;
  };
  const std::vector<Case> cases = {
      {[] {}, "ftp://127.0.0.1/tavo", "only http, https and file URLs"},
      {[&] { WriteSiteKeys(site.Prog() / "SITEKEYS.CFG", "SITE3=55501234\n"); }, FileUrl(),
       "SITEKEYS.CFG has no SIGNER line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    c.make();
    const Site::State before = site.Now();
    const ShellOutcome run = site.Fetch(c.url);
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_TRUE(Contains(Flat(run.output), Flat(c.line))) << run.output;
    EXPECT_EQ(site.Now(), before);
  }
}

}  // namespace
}  // namespace converter::testing
