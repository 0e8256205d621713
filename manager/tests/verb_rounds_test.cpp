// The verbs against the screens they stand for: a round of changes made
// with the verbs stores the bytes the same round through the screens
// stores, but for the new user's random key; and a user's passwords from
// `passwords` are those of the passwords window and those the site
// converter gives him.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "kit/keys.h"
#include "kit/text_dates.h"
#include "manager/add_user_screen.h"
#include "manager/manager_state.h"
#include "manager/passwords_list.h"
#include "manager/passwords_report.h"
#include "manager/site_passwords.h"
#include "manager/user_information_screen.h"
#include "manager/users_list.h"
#include "manager_fixture.h"
#include "screens_fixture.h"
#include "site_files.h"
#include "test-support/temp_directory.h"
#include "test-support/unusual_files.h"

namespace manager {
namespace {

using testing::ProBoardConfig;
using testing::SiteSettings;

namespace fs = std::filesystem;
namespace key = platform::key;
using formats::UserRecord;
using testsupport::CommandOutcome;

const std::string kBin = TAVO_BIN_DIR;
constexpr char kSettings[] = "TNUM=12\r\nLEVEL1=10,30\r\nLEVEL2=50,365\r\n";

std::string Trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The screens and the built program work on the same day: the real one.
platform::DateTime RealToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, 12, 0, 0, 0};
}

class VerbRoundTest : public testing::ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    clock_.now = RealToday();
    StartDate = kit::Today();
    kit::SiteCount = 12;
    WriteSettings(kSettings);
    WriteSiteKeys(12);
    testsupport::WriteFileBytes(kReportTemplateName, "{NAME}\r\n{SUBDATE}\r\n{PASSWORDS}\r\n");
    InstallPrinter();
  }

  CommandOutcome Tavomgr(const std::string& arguments, const std::string& directory) {
    return testsupport::RunCommand("cd " + testsupport::ShellQuoted(directory) + " && " +
                                   testsupport::ShellQuoted(kBin + "/tavomgr") + " " + arguments);
  }

  // The files of this directory in another one, for the verbs' round.
  std::string Copy(const std::string& name) {
    fs::create_directory(name);
    for (const char* file : {"USERS.TDB", "TAVOMGR.CFG", "SITEKEYS.CFG", "REPORT.TXT"}) {
      fs::copy_file(file, name + "/" + file);
    }
    return name;
  }

  std::int64_t NumberOf(const std::string& name) const {
    const std::vector<UserRecord> records = StoredRecords();
    for (std::size_t i = 0; i < records.size(); ++i) {
      if (records[i].Name() == name) return static_cast<std::int64_t>(i);
    }
    ADD_FAILURE() << "no " << name;
    return 0;
  }

  void TypeDate(const std::string& digits) {
    for (int i = 0; i < 8; ++i) console_.Extended(key::kLeft);
    console_.Type(digits);
  }

  void OpenUser(const std::string& name) {
    UserRecord shown = ReadRecord(NumberOf(name));
    Run([&] { UserInformationScreen(shown); }, [&] { ADD_FAILURE() << console_.Screen(); });
  }
};

TEST_F(VerbRoundTest, VerbsStoreWhatTheScreensStoreButTheKey) {
  MakeDatabase({testing::StoredRecord("Abe", 1111111, 5, 1, 25110),
                testing::StoredRecord("Zed", 1999999, 5, 1, 25110)});
  const std::string verbs = Copy("verbs");

  // Add with a level.
  console_.Type("road tester");
  console_.Extended(key::kF2);
  console_.Type("2");
  console_.Extended(key::kF10);
  console_.Extended(key::kF10);
  console_.Key(key::kEnter);  // Yes
  console_.Key(' ');          // updated
  console_.Key(' ');          // the report
  console_.Key(key::kEsc);
  Run(AddUserScreen, [&] { ADD_FAILURE() << console_.Screen(); });
  // A subscription date.
  TypeDate("31012030");
  console_.Extended(key::kF10);
  console_.Key(' ');
  console_.Key(key::kEsc);
  OpenUser("Road Tester");
  // A site operator.
  console_.Extended(key::kF3);
  for (int i = 0; i < 3; ++i) console_.Key(key::kTab);
  console_.Key(key::kBackspace);
  console_.Type("12");
  console_.Extended(key::kF10);
  console_.Key(' ');
  console_.Key(key::kEsc);
  OpenUser("Road Tester");
  // A delete.
  console_.Extended(key::kEnd);
  console_.Extended(key::kIns);
  console_.Extended(key::kF3);
  console_.Key(key::kEnter);  // Yes
  console_.Key(key::kEsc);
  Run(UsersList, [&] { ADD_FAILURE() << console_.Screen(); });
  UserFile.Close();

  for (const char* arguments :
       {"add 'road tester' --level 2", "set 'road tester' --subdate 2030-01-31",
        "set 'road tester' --sysop 12", "delete zed"}) {
    const CommandOutcome run = Tavomgr(arguments, verbs);
    ASSERT_EQ(run.exitCode, 0) << arguments << ": " << run.err;
  }

  const std::string screens = testsupport::ReadFileBytes("USERS.TDB");
  std::string byVerbs = testsupport::ReadFileBytes(verbs + "/USERS.TDB");
  ASSERT_EQ(screens.size(), 2 * formats::kUserRecordSize);
  ASSERT_EQ(byVerbs.size(), screens.size());
  const std::vector<UserRecord> records = StoredRecords();
  EXPECT_EQ(records[1].Name(), "Road Tester%12%");
  EXPECT_EQ(records[1].DecodedKey() / 1000000, 2);
  // The key is the one byte range a round may not repeat.
  constexpr std::size_t kKey = formats::kUserRecordSize + 44;
  UserRecord::Bytes verbRecord{};
  std::copy_n(byVerbs.begin() + formats::kUserRecordSize, formats::kUserRecordSize,
              verbRecord.begin());
  EXPECT_EQ(UserRecord(verbRecord).DecodedKey() / 1000000, 2);
  byVerbs.replace(kKey, 4, screens.substr(kKey, 4));
  EXPECT_EQ(byVerbs, screens);
}

// The password pbtavo stored for the user at site 12, in USERSPB.BBS.
std::string ConvertedPassword(const std::string& administrator, const std::string& site,
                              const std::string& name) {
  for (const char* d : {"/prog", "/pb/users", "/work"}) fs::create_directories(site + d);
  fs::create_symlink(kBin + "/pbtavo", site + "/prog/pbtavo");
  testsupport::WriteFileBytes(site + "/prog/PBTAVO.CFG", SiteSettings());
  const CommandOutcome extracted = testsupport::RunCommand(
      "cd " + testsupport::ShellQuoted(administrator) + " && umask 077 && " +
      testsupport::ShellQuoted(kBin + "/tavokeys") + " extract 12 SITEKEYS.CFG > " +
      testsupport::ShellQuoted(site + "/prog/SITEKEYS.CFG"));
  EXPECT_EQ(extracted.exitCode, 0) << extracted.err;
  testsupport::WriteFileBytes(site + "/pb/CONFIG.PRO", ProBoardConfig(site + "/pb/users"));
  for (const char* f :
       {"USERS.BBS", "USERSPB.BBS", "USERSIDX.BBS", "USERSXI.BBS", "LASTREAD.BBS"}) {
    testsupport::WriteFileBytes(site + "/pb/users/" + f, "");
  }
  fs::copy_file(administrator + "/USERS.TVO", site + "/work/USERS.TVO");
  const CommandOutcome converted = testsupport::RunCommand(
      "cd " + testsupport::ShellQuoted(site + "/work") +
      " && env -u TAVO_SITEKEYS PB=" + testsupport::ShellQuoted(site + "/pb") + " " +
      testsupport::ShellQuoted(site + "/prog/pbtavo"));
  EXPECT_EQ(converted.exitCode, 0) << converted.out << converted.err;
  const std::string bbs = testsupport::ReadFileBytes(site + "/pb/users/USERS.BBS");
  const std::string pb = testsupport::ReadFileBytes(site + "/pb/users/USERSPB.BBS");
  for (std::size_t r = 0; r * 1016 < bbs.size() && (r + 1) * 711 <= pb.size(); ++r) {
    if (bbs.substr(r * 1016 + 1, std::uint8_t(bbs[r * 1016])) != name) continue;
    const std::string stored = pb.substr(r * 711 + 104, 16);
    return stored.substr(0, stored.find('\0'));
  }
  ADD_FAILURE() << "no " << name << " at the site: " << converted.out;
  return {};
}

// For every update action, at sites with and without a second key: the
// passwords verb, its JSON, the window, the letter and what pbtavo stores at
// site 12 are one password. Registered users (actions 2 and 4) get the
// second key's where the site has one.
TEST_F(VerbRoundTest, PasswordsAreThoseOfTheWindowTheLetterAndTheSite) {
  for (const bool second : {false, true}) {
    std::string lines;
    for (int n = 1; n <= 12; ++n) {
      lines += "SITE" + std::to_string(n) + "=" + std::to_string(testing::TestSiteKey(n)) +
               (second ? "," + std::to_string(testing::TestSiteKey(n) ^ 0x2D2D2D) : "") + "\n";
    }
    for (std::uint8_t action = 1; action <= 5; ++action) {
      SCOPED_TRACE(std::string(second ? "second keys" : "one key") + ", action " +
                   std::to_string(action));
      const fs::path dir =
          directory_.path() / ("case" + std::to_string(second) + std::to_string(action));
      fs::create_directory(dir);
      const fs::path previous = fs::current_path();
      fs::current_path(dir);
      WriteSettings(kSettings);
      testsupport::WriteFileBytes("SITEKEYS.CFG", lines);
      ::chmod("SITEKEYS.CFG", 0600);
      testsupport::WriteFileBytes(kReportTemplateName, "{NAME}\r\n{SUBDATE}\r\n{PASSWORDS}\r\n");
      ForgetSiteKeys();
      // In actions 1 and 2 the operator of site 3, whose passwords come
      // without his mark; a renewal or a delete takes the mark off.
      const bool runsSite = action <= 2;
      const kit::UserKey key = runsSite ? 2345678 : 1345678;
      MakeDatabase({testing::StoredRecord("Abe", 1111111, 5, 1, 25110),
                    testing::StoredRecord(runsSite ? "Pat Smith%3%" : "Pat Smith", key, 20, action,
                                          kit::TextToDate("01-01-2090"))});

      const CommandOutcome table = Tavomgr("passwords 'pat smith'", ".");
      ASSERT_EQ(table.exitCode, 0) << table.err;
      // The window's rows 9 to 11 hold the twelve sites.
      std::string shown;
      Run([&] { PasswordsList(kit::BaseUserKey(key), action); },
          [&] {
            for (int row = 9; row <= 11; ++row)
              shown += Trimmed(console_.Row(row).substr(3, 74)) + "\n";
            console_.Key(key::kEsc);
          });
      EXPECT_EQ(table.out, shown);

      const CommandOutcome json = Tavomgr("passwords 'pat smith' --site 12 --format json", ".");
      ASSERT_EQ(json.exitCode, 0) << json.err;
      const nlohmann::json site12 = nlohmann::json::parse(json.out);
      ASSERT_EQ(site12.size(), 1u);
      EXPECT_EQ(site12[0]["site"], 12);
      const std::string password = site12[0]["password"].get<std::string>();
      const bool registered = action == 2 || action == 4;
      const std::int32_t siteKey =
          registered && second ? testing::TestSiteKey(12) ^ 0x2D2D2D : testing::TestSiteKey(12);
      EXPECT_EQ(password,
                kit::DerivePassword(std::uint32_t(kit::BaseUserKey(key)) + std::uint32_t(siteKey)));
      EXPECT_NE(table.out.find(" 12: " + password), std::string::npos);

      const LetterResult letter =
          WritePasswordsLetter("Pat Smith", "01-01-2090", kit::BaseUserKey(key), action, true);
      ASSERT_EQ(letter.kind, LetterResult::kWritten) << letter.error;
      EXPECT_NE(testsupport::ReadFileBytes(letter.fileName).find(" 12: " + password),
                std::string::npos);

      UserFile.Close();
      // The converter adds users of actions 1 to 4 only.
      if (action <= 4) {
        ASSERT_EQ(Tavomgr("/C", ".").exitCode, 0);
        testsupport::TempDirectory site;
        EXPECT_EQ(ConvertedPassword(dir.string(), site.Path(), "Pat Smith"), password);
      }
      fs::current_path(previous);
    }
  }
}

}  // namespace
}  // namespace manager
