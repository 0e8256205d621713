// The importer's road to a site: ra2tavo builds USERS.NEW, the administrator
// puts it in place of USERS.TDB, tavomgr /C compiles it and pbtavo brings it
// into a site's ProBoard files. Runs the built programs as a user would.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "formats/bbs_user.h"
#include "formats/converter_settings.h"
#include "formats/user_record.h"
#include "import_fixture.h"
#include "kit/keys.h"
#include "kit/site_keys.h"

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
    root_ = fs::temp_directory_path() / ("ra2tavo-e2e-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    for (const fs::path& d : {Work(), Prog(), Users()}) fs::create_directories(d);
    kit::KitInit();
  }
  void TearDown() override {
    if (!root_.empty()) fs::remove_all(root_);
  }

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

    settings::ConverterSettings cfg = settings::NewConverterSettings();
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

  fs::path root_;
};

TEST_F(Ra2tavoEndToEnd, ImportedUsersLogOnAtTheSiteWithTheirSitePassword) {
  WriteBytes((Work() / "USERS.TDB").string(), [] {
    const manager::UserRecord admin = MakeStoredUser("Kept Admin", 1500000, 90, 1);
    return std::vector<std::uint8_t>(admin.bytes().begin(), admin.bytes().end());
  }());
  std::vector<std::uint8_t> bbs;
  for (const converter::BbsUser& u :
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
  ASSERT_TRUE(kit::LoadSiteKeyTable((Prog() / "SITEKEYS.CFG").string(), error)) << error;
  std::map<std::string, std::string> expected;  // name -> password at this site
  const std::vector<std::uint8_t> database = ReadBytes((Work() / "USERS.TDB").string());
  for (std::size_t at = 0; at + 51 <= database.size(); at += 51) {
    manager::UserRecord r;
    std::copy_n(database.begin() + static_cast<std::ptrdiff_t>(at), 51, r.bytes().begin());
    if (r.Name() == "Active One" || r.Name() == "Active Two" || r.Name() == "Kept Admin") {
      expected[r.Name()] = kit::SitePassword(kit::BaseUserKey(r.DecodedUserKey()), kSite);
    }
  }
  ASSERT_EQ(expected.size(), 3u);

  const auto site = ReadRecords<converter::BbsUser>(Users() / "USERS.BBS");
  const auto pb = ReadRecords<converter::PbUser>(Users() / "USERSPB.BBS");
  ASSERT_EQ(site.size(), 3u);
  ASSERT_EQ(pb.size(), 3u);
  std::map<std::string, std::string> added;
  for (std::size_t i = 0; i < site.size(); ++i) {
    added[site[i].Name()] = pb[i].Password();
    EXPECT_EQ(site[i].PasswordCrc(), converter::BbsCrc(pb[i].Password())) << site[i].Name();
  }
  EXPECT_EQ(added, expected);
}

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
TEST_F(Ra2tavoEndToEnd, DatabaseBeyondTheProcessLimitIsRefusedBeforeItIsRead) {
#ifdef TAVO_UNDER_ASAN
  GTEST_SKIP() << "the address sanitizer reserves the address space a limit would count";
#else
  constexpr int kUsers = 500000;
  std::vector<std::uint8_t> database;
  database.reserve(std::size_t(kUsers) * manager::kUserRecordSize);
  for (int i = 0; i < kUsers; ++i) {
    const manager::UserRecord r = MakeStoredUser("User " + std::to_string(i), 1000000 + i);
    database.insert(database.end(), r.bytes().begin(), r.bytes().end());
  }
  WriteBytes((Work() / "USERS.TDB").string(), database);
  const converter::BbsUser bbs = MakeBbsUser("Bbs User");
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
