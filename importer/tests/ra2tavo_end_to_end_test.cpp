// The importer's road to a site: ra2tavo builds USERS.NEW, the administrator
// puts it in place of USERS.TDB, tavomgr /C compiles it and pbtavo brings it
// into a site's ProBoard files. Runs the built programs as a user would.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "formats/bbs_user.h"
#include "formats/converter_settings.h"
#include "formats/user_record.h"
#include "import_fixture.h"
#include "kit/keys.h"
#include "kit/site_keys.h"
#include "platform/io_error.h"
#include "test-support/temp_directory.h"
#include "test-support/unusual_files.h"

namespace importer::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kSite = 12;
constexpr std::int32_t kSiteKey = 424242;

std::string Quoted(const fs::path& path) {
  return "'" + path.string() + "'";
}

std::string ReadText(const fs::path& file) {
  const std::vector<std::uint8_t> bytes = ReadBytes(file.string());
  return {bytes.begin(), bytes.end()};
}

template <typename Record>
std::vector<Record> ReadRecords(const fs::path& file) {
  const std::vector<std::uint8_t> bytes = ReadBytes(file.string());
  std::vector<Record> records;
  const std::size_t size = sizeof(Record{}.bytes);
  for (std::size_t at = 0; at + size <= bytes.size(); at += size) {
    Record r;
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), size, r.bytes.begin());
    records.push_back(r);
  }
  return records;
}

struct Ran {
  int code = -1;
  std::string out, err;
};

class Ra2tavoEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* program : {"ra2tavo", "tavomgr", "pbtavo"}) {
      if (!fs::exists(fs::path(TAVO_BIN_DIR) / program)) {
        GTEST_SKIP() << program << " is not built";
      }
    }
    // Short: CONFIG.PRO holds the user-file path in 60 characters.
    tree_.emplace();
    root_ = tree_->Path();
    for (const fs::path& d : {Work(), Prog(), Users()}) fs::create_directories(d);
    kit::KitInit();
  }
  void TearDown() override { tree_.reset(); }

  fs::path Work() const { return root_ / "work"; }
  fs::path Prog() const { return root_ / "prog"; }
  fs::path Pb() const { return root_ / "pb"; }
  fs::path Users() const { return root_ / "pb" / "users"; }

  // `shell` goes before the program ("ulimit ...; ").
  Ran Run(const fs::path& program, const std::string& arguments = "",
          const std::string& shell = "") {
    const fs::path out = root_ / "stdout", err = root_ / "stderr";
    const std::string command = "cd " + Quoted(Work()) + " && " + shell +
                                "env -u TAVO_SITEKEYS PB=" + Quoted(Pb()) + " " + Quoted(program) +
                                " " + arguments + " > " + Quoted(out) + " 2> " + Quoted(err) +
                                " < /dev/null";
    const int status = std::system(command.c_str());
    Ran ran;
    ran.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ran.out = ReadText(out);
    ran.err = ReadText(err);
    return ran;
  }

  // A site with empty ProBoard files, its converter beside its settings and
  // its own line of the site key table.
  void PrepareSite() {
    for (const char* name :
         {"USERS.BBS", "USERSPB.BBS", "USERSIDX.BBS", "USERSXI.BBS", "LASTREAD.BBS"}) {
      WriteBytes((Users() / name).string(), {});
    }
    std::vector<std::uint8_t> config(300, 0);
    const std::string path = Users().string();
    ASSERT_LE(path.size(), 60u);
    std::copy(path.begin(), path.end(), config.begin() + 239);
    WriteBytes((Pb() / "CONFIG.PRO").string(), config);

    formats::ConverterSettings cfg = formats::NewConverterSettings();
    cfg.SetSiteNumber(kSite);
    cfg.SetBasicSecurity(5);
    WriteBytes((Prog() / "PBTAVO.CFG").string(), {cfg.bytes.begin(), cfg.bytes.end()});
    const fs::path keys = Prog() / "SITEKEYS.CFG";
    WriteBytes(keys.string(), {});
    fs::permissions(keys, fs::perms::owner_read | fs::perms::owner_write);
    const std::string line = "SITE" + std::to_string(kSite) + "=" + std::to_string(kSiteKey) + "\n";
    WriteBytes(keys.string(), {line.begin(), line.end()});
    fs::create_symlink(fs::path(TAVO_BIN_DIR) / "pbtavo", Prog() / "pbtavo");
  }

  std::optional<testsupport::TempDirectory> tree_;
  fs::path root_;
};

TEST_F(Ra2tavoEndToEnd, ImportedUsersLogOnAtTheSiteWithTheirSitePassword) {
  WriteBytes((Work() / "USERS.TDB").string(), [] {
    const formats::UserRecord admin = MakeStoredUser("Kept Admin", 1500000, 90, 1);
    return std::vector<std::uint8_t>(admin.bytes().begin(), admin.bytes().end());
  }());
  std::vector<std::uint8_t> bbs;
  for (const formats::BbsUser& u :
       {MakeBbsUser("Active One", "12-31-49", 20), MakeBbsUser("kept admin", "12-31-49", 1),
        MakeBbsUser("Run Out", "01-01-99", 20), MakeBbsUser("Active Two", "05-17-59", 30),
        MakeBbsUser("No Date", "", 20), MakeBbsUser("Gone User", "12-31-49", 20, true)}) {
    bbs.insert(bbs.end(), u.bytes.begin(), u.bytes.end());
  }
  WriteBytes((Work() / "USERS.BBS").string(), bbs);
  PrepareSite();

  const Ran imported = Run(fs::path(TAVO_BIN_DIR) / "ra2tavo");
  ASSERT_EQ(imported.code, 0) << imported.out << imported.err;
  EXPECT_NE(imported.out.find("\nDone!\n5 users were converted.\n"), std::string::npos)
      << imported.out;

  fs::rename(Work() / "USERS.NEW", Work() / "USERS.TDB");
  const Ran compiled = Run(fs::path(TAVO_BIN_DIR) / "tavomgr", "/C");
  ASSERT_EQ(compiled.code, 0) << compiled.out << compiled.err;
  const Ran converted = Run(Prog() / "pbtavo");
  ASSERT_EQ(converted.code, 0) << converted.out << converted.err;
  EXPECT_NE(converted.out.find("\n3 New users were added to database.\n"), std::string::npos)
      << converted.out;

  std::string error;
  kit::SiteKeys keys;
  ASSERT_TRUE(kit::LoadSiteKeyTable((Prog() / "SITEKEYS.CFG").string(), error, keys)) << error;
  std::map<std::string, std::string> expected;  // name -> password at this site
  const std::vector<std::uint8_t> database = ReadBytes((Work() / "USERS.TDB").string());
  for (std::size_t at = 0; at + 51 <= database.size(); at += 51) {
    formats::UserRecord r;
    std::copy_n(database.begin() + static_cast<std::ptrdiff_t>(at), 51, r.bytes().begin());
    if (r.Name() == "Active One" || r.Name() == "Active Two" || r.Name() == "Kept Admin") {
      expected[r.Name()] = kit::SitePassword(keys, kit::BaseUserKey(r.DecodedKey()), kSite);
    }
  }
  ASSERT_EQ(expected.size(), 3u);

  const auto site = ReadRecords<formats::BbsUser>(Users() / "USERS.BBS");
  const auto pb = ReadRecords<formats::PbUser>(Users() / "USERSPB.BBS");
  ASSERT_EQ(site.size(), 3u);
  ASSERT_EQ(pb.size(), 3u);
  std::map<std::string, std::string> added;
  for (std::size_t i = 0; i < site.size(); ++i) {
    added[site[i].Name()] = pb[i].Password();
    EXPECT_EQ(site[i].PasswordCrc(), formats::BbsCrc(pb[i].Password())) << site[i].Name();
  }
  EXPECT_EQ(added, expected);
}

// ra2tavo alone, in a directory of its own with USERS.TDB and USERS.BBS.
class Ra2tavoRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(Program())) GTEST_SKIP() << "ra2tavo is not built";
    const formats::UserRecord admin = MakeStoredUser("Kept Admin", 1500000, 90, 1);
    WriteBytes(At("USERS.TDB"), {admin.bytes().begin(), admin.bytes().end()});
    const formats::BbsUser bbs = MakeBbsUser("Active One", "12-31-49", 20);
    WriteBytes(At("USERS.BBS"), {bbs.bytes.begin(), bbs.bytes.end()});
  }

  static fs::path Program() { return fs::path(TAVO_BIN_DIR) / "ra2tavo"; }
  std::string At(const std::string& name) const { return dir_ / name; }
  std::string Contents() const { return testsupport::DirectoryContents(dir_.Path()); }

  // `redirection` follows the program's name (" > /dev/full").
  testsupport::CommandOutcome Run(const std::string& redirection = "") {
    std::string command = "cd " + Quoted(dir_.Path()) + " && " + Quoted(Program()) + redirection;
    if (!readOnly_.empty()) command = testsupport::WithReadOnlyFiles(readOnly_, command);
    return testsupport::RunCommand(command);
  }

  testsupport::TempDirectory dir_;
  std::vector<std::string> readOnly_;  // on a read-only mount during the run
};

// The importer only reads USERS.TDB and USERS.BBS, so a BBS share mounted
// read-only serves; there any opening for writing fails, even for root.
TEST_F(Ra2tavoRun, ImportsFromFilesThatCannotBeWritten) {
  if (!testsupport::ReadOnlyMountsAvailable()) GTEST_SKIP() << "no read-only bind mounts here";
  readOnly_ = {At("USERS.TDB"), At("USERS.BBS")};
  const testsupport::CommandOutcome run = Run();
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("\nDone!\n1 users were converted.\n"), std::string::npos) << run.out;
  EXPECT_EQ(ReadBytes(At("USERS.NEW")).size(), 2 * formats::kUserRecordSize);
}

// The final screen is the run's report: lost on a full disk it fails a run
// that did its work as a failed write does; a run that failed already keeps
// its own exit code.
TEST_F(Ra2tavoRun, AFinalScreenLostOnAFullDiskIsAFailedRun) {
  const struct {
    const char* what;
    bool readableDatabase;
    int exitCode;
    const char* err;
  } cases[] = {
      {"imported", true, platform::kDiskWriteError,
       "Runtime error 101: Disk write error: standard output\n"},
      {"refused", false, 1, ""},
  };
  for (const auto& c : cases) {
    fs::remove_all(At("USERS.TDB"));
    fs::remove(At("USERS.NEW"));
    if (c.readableDatabase) {
      const formats::UserRecord admin = MakeStoredUser("Kept Admin", 1500000, 90, 1);
      WriteBytes(At("USERS.TDB"), {admin.bytes().begin(), admin.bytes().end()});
    } else {
      fs::create_directory(At("USERS.TDB"));
    }
    const testsupport::CommandOutcome run = Run(" > /dev/full");
    EXPECT_FALSE(run.hung) << c.what;
    EXPECT_EQ(run.exitCode, c.exitCode) << c.what << ": " << run.err;
    EXPECT_EQ(run.err, c.err) << c.what;
    if (c.readableDatabase) {
      EXPECT_EQ(ReadBytes(At("USERS.NEW")).size(), 2 * formats::kUserRecordSize);
    }
  }
}

// A link planted where the importer writes is replaced, never followed: its
// target stays as it was (a dangling one's never comes into being).
struct PlantedLink {
  const char* name;
  bool withBbsUsers;  // without USERS.BBS only the empty USERS.NEW is written
  bool dangling;
};

void PrintTo(const PlantedLink& link, std::ostream* out) {
  *out << link.name << (link.withBbsUsers ? "" : " without USERS.BBS")
       << (link.dangling ? " dangling" : "");
}

class Ra2tavoPlantedLinks : public Ra2tavoRun, public ::testing::WithParamInterface<PlantedLink> {};

TEST_P(Ra2tavoPlantedLinks, AreNeverWrittenThrough) {
  const PlantedLink& link = GetParam();
  if (!link.withBbsUsers) fs::remove(At("USERS.BBS"));
  if (!link.dangling) testsupport::WriteFileBytes(At("victim"), "someone else's");
  fs::create_symlink(At("victim"), At(link.name));
  const testsupport::CommandOutcome run = Run();
  EXPECT_FALSE(run.hung);
  EXPECT_EQ(run.exitCode, link.withBbsUsers ? 0 : 1) << run.out << run.err;
  if (link.dangling) {
    EXPECT_EQ(testsupport::EntryDescription(At("victim")), "missing");
  } else {
    EXPECT_EQ(testsupport::ReadFileBytes(At("victim")), "someone else's");
  }
  EXPECT_EQ(testsupport::EntryDescription(At("USERS.NEW")), "file");
  EXPECT_EQ(ReadBytes(At("USERS.NEW")).size(),
            (link.withBbsUsers ? 2 : 0) * formats::kUserRecordSize);
  EXPECT_EQ(testsupport::EntryDescription(At("USERSNEW.TMP")), "missing");
}

INSTANTIATE_TEST_SUITE_P(Names, Ra2tavoPlantedLinks,
                         ::testing::Values(PlantedLink{"USERSNEW.TMP", true, false},
                                           PlantedLink{"USERSNEW.TMP", true, true},
                                           PlantedLink{"USERS.NEW", true, false},
                                           PlantedLink{"USERS.NEW", true, true},
                                           PlantedLink{"USERS.NEW", false, false},
                                           PlantedLink{"USERS.NEW", false, true}));

TEST_F(Ra2tavoRun, AnEarlierUsersNewKeepsItsMode) {
  WriteBytes(At("USERS.NEW"), {});
  chmod(At("USERS.NEW").c_str(), 0600);
  const testsupport::CommandOutcome run = Run();
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  struct stat st {};
  ASSERT_EQ(stat(At("USERS.NEW").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadBytes(At("USERS.NEW")).size(), 2 * formats::kUserRecordSize);
}

// In the place of a file the importer reads: a FIFO, a directory or a device.
// The run ends at once with the importer's line for that file. A USERS.TDB
// that cannot be read is never taken for a missing one; an unreadable
// USERS.BBS leaves the empty USERS.NEW that a missing one leaves.
class Ra2tavoSpecialFiles
    : public Ra2tavoRun,
      public ::testing::WithParamInterface<std::tuple<const char*, testsupport::SpecialFile>> {};

TEST_P(Ra2tavoSpecialFiles, EndAtOnceWithTheImportersLine) {
  const auto& [name, kind] = GetParam();
  fs::remove(At(name));
  if (!testsupport::MakeSpecialFile(At(name), kind)) {
    GTEST_SKIP() << "no " << testsupport::SpecialFileName(kind) << " can be made here";
  }
  const std::string before = Contents();
  const testsupport::CommandOutcome run = Run();
  EXPECT_FALSE(run.hung);
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  const std::string line = std::string("ERROR: Can not open the file ") + name + ".";
  const std::size_t first = run.out.find(line);
  EXPECT_NE(first, std::string::npos) << run.out;
  EXPECT_EQ(run.out.find(line, first + 1), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("users were converted"), std::string::npos) << run.out;
  EXPECT_TRUE(run.err.empty()) << run.err;
  if (std::string(name) == "USERS.BBS") {
    EXPECT_EQ(ReadBytes(At("USERS.NEW")).size(), 0u);
    fs::remove(At("USERS.NEW"));
  }
  EXPECT_EQ(Contents(), before);
}

INSTANTIATE_TEST_SUITE_P(ReadNames, Ra2tavoSpecialFiles,
                         ::testing::Combine(::testing::Values("USERS.TDB", "USERS.BBS"),
                                            ::testing::Values(testsupport::SpecialFile::kFifo,
                                                              testsupport::SpecialFile::kDirectory,
                                                              testsupport::SpecialFile::kDevice)),
                         [](const auto& testInfo) {
                           std::string name = std::get<0>(testInfo.param);
                           std::erase(name, '.');
                           return name + "_" +
                                  testsupport::SpecialFileName(std::get<1>(testInfo.param));
                         });

#if defined(__SANITIZE_ADDRESS__)
#define TAVO_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVO_UNDER_ASAN 1
#endif
#endif

// Half a million users under a 64 MB address-space limit: 45 bytes each
// (22 MB) would fit, what holding them really takes does not, and the limit
// leaves less than the machine has free. Refused in its line, not by a
// failed allocation.
// ra2tavo -q prints only its warnings (the yellow closing lines), nothing
// when there are none, and writes the same USERS.NEW.
TEST_F(Ra2tavoEndToEnd, AQuietImportPrintsOnlyItsWarnings) {
  const fs::path ra2tavo = fs::path(TAVO_BIN_DIR) / "ra2tavo";
  struct Case {
    std::vector<formats::BbsUser> users;
    std::string says;
  } cases[] = {
      {{MakeBbsUser("Dated One", "12-31-49"), MakeBbsUser("Dated Two", "05-17-59")}, ""},
      {{MakeBbsUser("Dated One", "12-31-49"), MakeBbsUser("No Date", "")},
       "1 users have no subscription date"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    std::vector<std::uint8_t> bbs;
    for (const formats::BbsUser& u : c.users) bbs.insert(bbs.end(), u.bytes.begin(), u.bytes.end());
    WriteBytes((Work() / "USERS.BBS").string(), bbs);
    fs::remove(Work() / "USERS.NEW");
    ASSERT_EQ(Run(ra2tavo).code, 0);
    const std::vector<std::uint8_t> written = ReadBytes((Work() / "USERS.NEW").string());
    fs::remove(Work() / "USERS.NEW");

    const Ran quiet = Run(ra2tavo, "--quiet");
    EXPECT_EQ(quiet.code, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "");
    if (c.says.empty()) {
      EXPECT_EQ(quiet.out, "");
    } else {
      EXPECT_EQ(quiet.out.rfind(c.says, 0), 0u) << quiet.out;
      EXPECT_EQ(quiet.out.find("Done!"), std::string::npos) << quiet.out;
    }
    // Keys are drawn anew: the size is what must agree.
    EXPECT_EQ(ReadBytes((Work() / "USERS.NEW").string()).size(), written.size());
  }
}

TEST_F(Ra2tavoEndToEnd, DatabaseBeyondTheProcessLimitIsRefusedBeforeItIsRead) {
#ifdef TAVO_UNDER_ASAN
  GTEST_SKIP() << "the address sanitizer reserves the address space a limit would count";
#else
  constexpr int kUsers = 500000;
  std::vector<std::uint8_t> database;
  database.reserve(std::size_t(kUsers) * formats::kUserRecordSize);
  for (int i = 0; i < kUsers; ++i) {
    const formats::UserRecord r = MakeStoredUser("User " + std::to_string(i), 1000000 + i);
    database.insert(database.end(), r.bytes().begin(), r.bytes().end());
  }
  WriteBytes((Work() / "USERS.TDB").string(), database);
  const formats::BbsUser bbs = MakeBbsUser("Bbs User");
  WriteBytes((Work() / "USERS.BBS").string(), {bbs.bytes.begin(), bbs.bytes.end()});

  const Ran ran = Run(fs::path(TAVO_BIN_DIR) / "ra2tavo", "", "ulimit -v 65536; ");
  EXPECT_EQ(ran.code, 1) << ran.out << ran.err;
  EXPECT_NE(ran.out.find("\nSorry, not enough memory memory\n0 users were converted.\n"),
            std::string::npos)
      << ran.out << ran.err;
  EXPECT_TRUE(ran.err.empty()) << ran.err;
  EXPECT_TRUE(ReadBytes((Work() / "USERS.NEW").string()).empty());
#endif
}

}  // namespace
}  // namespace importer::testing
