// pbtavo --dry-run on sites drawn at random: it writes nothing at all - the
// five files, the log, the journal, the undo file and every directory of
// the site are as they were - and what it says it would do is what the real
// run on the same files then does: the same counts, and a --list line for
// each change the real run makes to a user's records.

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <regex>
#include <sstream>

#include "converter/batch_journal.h"
#include "converter/converter_run.h"
#include "platform/file_name_lock.h"
#include "site_fixture.h"
#include "site_run.h"
#include "test-support/unusual_files.h"

namespace converter::testing {

using formats::BbsUser;

namespace {

// Every directory of the site as it is now, with every file's mode and bytes.
std::string SiteContents(const SiteRun& site) {
  return testsupport::DirectoryContents(site.Prog().string()) + "\n" +
         testsupport::DirectoryContents(site.Pb().string()) + "\n" +
         testsupport::DirectoryContents(site.Work().string());
}

// The four counts (and the users left out without a name) as the screen
// says them, the verb ("were" or "would be") taken out.
std::vector<long> Counts(const std::string& out, const std::string& verb) {
  std::vector<long> counts;
  for (const char* what :
       {"New users # added to database.", "Users # updated.", "Users # moved to Basic Security.",
        "Users # deleted.", "Users without a name # left out."}) {
    std::string text = what;
    text.replace(text.find('#'), 1, verb);
    std::smatch m;
    const std::regex line("(^|\n)(-?[0-9]+) " + std::regex_replace(text, std::regex("\\."), "\\.") +
                          "\n");
    counts.push_back(std::regex_search(out, m, line) ? std::stol(m[2]) : 0);
  }
  return counts;
}

struct Listed {
  std::string name;
  long record = -1;  // counted from 0; -1: new
  std::string action;
  std::string securityBefore, securityAfter, dateBefore, dateAfter;
};

// The --list lines of a run's output: a 35-column name, then the record
// number (counted from 0) or "new", the action and "old -> new" twice.
std::vector<Listed> ListedUsers(const std::string& out) {
  static const std::regex line(
      "(.{35}) +([0-9]+|new)  (add|refresh|renew|demote|delete|mend) +(\\S+) -> (\\S+) +(\\S+) -> "
      "(\\S+)");
  std::vector<Listed> listed;
  std::istringstream lines(out);
  for (std::string text; std::getline(lines, text);) {
    std::smatch m;
    if (!std::regex_match(text, m, line)) continue;
    std::string name = m[1];
    name.erase(name.find_last_not_of(' ') + 1);
    listed.push_back({name, m[2] == "new" ? -1 : std::stol(m[2]), m[3], m[4], m[5], m[6], m[7]});
  }
  return listed;
}

long Lines(const std::vector<Listed>& listed, std::initializer_list<const char*> actions) {
  long n = 0;
  for (const Listed& user : listed) {
    for (const char* action : actions) n += user.action == action;
  }
  return n;
}

// The lines against what the real run did to the files: each user's last
// line ends his record as the run left it, each record the run changed has
// a line, and the users added come in the order of their lines.
void ExpectListedAsRun(const std::vector<Listed>& listed, const fs::path& before,
                       const fs::path& after) {
  const std::vector<BbsUser> was = ReadBbsUsers(before), is = ReadBbsUsers(after);
  const std::vector<formats::PbUser> pbWas = ReadPbUsers(before), pbIs = ReadPbUsers(after);
  std::map<long, const Listed*> first, last;
  std::size_t added = was.size();
  for (const Listed& user : listed) {
    SCOPED_TRACE(user.name + " " + user.action);
    if (user.record < 0) {
      ASSERT_LT(added, is.size());
      EXPECT_EQ(is[added].Name(), user.name);
      EXPECT_EQ(std::to_string(is[added].Security()), user.securityAfter);
      EXPECT_EQ(is[added].SubDate(), user.dateAfter);
      ++added;
      continue;
    }
    ASSERT_LT(std::size_t(user.record), was.size());
    first.try_emplace(user.record, &user);
    last[user.record] = &user;
  }
  EXPECT_EQ(added, is.size()) << "users added without a line";
  for (const auto& [k, user] : first) {
    const BbsUser& record = was[std::size_t(k)];
    EXPECT_EQ(std::to_string(record.Security()), user->securityBefore) << "record " << k;
    EXPECT_EQ(record.SubDate(), user->dateBefore) << "record " << k;
  }
  for (const auto& [k, user] : last) {
    const BbsUser& record = is[std::size_t(k)];
    EXPECT_EQ(std::to_string(record.Security()), user->securityAfter) << "record " << k;
    EXPECT_EQ(record.SubDate(), user->dateAfter) << "record " << k;
  }
  for (std::size_t k = 0; k < was.size(); ++k) {
    if (was[k].bytes == is[k].bytes && pbWas[k].bytes == pbIs[k].bytes) continue;
    EXPECT_TRUE(first.contains(long(k))) << "record " << k << " changed without a line";
  }
}

struct DrawnSite {
  const char* name;
  int callers;
  int packets;
};

void PrintTo(const DrawnSite& site, std::ostream* out) {
  *out << site.name << " (" << site.callers << " callers, " << site.packets << " packets)";
}

class PbtavoDryRun : public ::testing::TestWithParam<DrawnSite> {
 protected:
  SiteRun site_;
};

TEST_P(PbtavoDryRun, WritesNothingAndSaysWhatTheRunThenDoes) {
  const unsigned seed = std::random_device()();
  SCOPED_TRACE("seed " + std::to_string(seed));
  RandomSite drawn = DrawSite(seed, GetParam().callers, GetParam().packets);
  site_.Build(drawn.callers, drawn.users);
  WriteText(site_.Work() / "PBTAVO.LOG", "an earlier run\r\n");
  const std::string before = SiteContents(site_);

  SiteRunResult dry = site_.Pbtavo("--dry-run --list");
  ASSERT_EQ(dry.code, 0) << dry.out << dry.err;
  EXPECT_EQ(SiteContents(site_), before);
  const std::vector<long> wouldBe = Counts(dry.out, "would be");
  const std::vector<Listed> listed = ListedUsers(dry.out);

  SiteRunResult real = site_.Pbtavo();
  ASSERT_EQ(real.code, 0) << real.out << real.err;
  EXPECT_EQ(Counts(real.out, "were"), wouldBe) << dry.out << real.out;
  EXPECT_EQ(Lines(listed, {"add"}), wouldBe[0]);
  EXPECT_EQ(Lines(listed, {"refresh", "renew"}), wouldBe[1]);
  EXPECT_EQ(Lines(listed, {"demote"}), wouldBe[2]);
  EXPECT_EQ(Lines(listed, {"delete"}), wouldBe[3]);
  ExpectListedAsRun(listed, site_.Original(), site_.Users());
}

INSTANTIATE_TEST_SUITE_P(Sites, PbtavoDryRun,
                         ::testing::Values(DrawnSite{"Small", 12, 40},
                                           DrawnSite{"Medium", 300, 900},
                                           DrawnSite{"NoCallers", 0, 60},
                                           // A list of more than a MiB.
                                           DrawnSite{"Large", 6000, 14000}),
                         [](const ::testing::TestParamInfo<DrawnSite>& test) {
                           return std::string(test.param.name);
                         });

class PbtavoDryRunAt : public ::testing::Test {
 protected:
  void SetUp() override { site_.Build(30, 90); }
  SiteRun site_;
};

// Quiet, only the lines are left on standard output: wc -l counts the users.
TEST_F(PbtavoDryRunAt, QuietLeavesOnlyTheList) {
  SiteRunResult dry = site_.Pbtavo("-n -q --list");
  ASSERT_EQ(dry.code, 0) << dry.out << dry.err;
  const std::vector<Listed> listed = ListedUsers(dry.out);
  EXPECT_EQ(long(std::count(dry.out.begin(), dry.out.end(), '\n')), long(listed.size())) << dry.out;
  EXPECT_EQ(listed.size(), 90u);
  EXPECT_EQ(dry.out.find('\x1b'), std::string::npos) << "no colour";
}

// The lock of a run under way keeps a dry run from reading its files half
// written; other dry runs do not.
TEST_F(PbtavoDryRunAt, WaitsForNoRunButReadsBesideOtherDryRuns) {
  for (platform::LockMode held : {platform::LockMode::Exclusive, platform::LockMode::Shared}) {
    platform::FileNameLock other;
    ASSERT_EQ(other.Lock((site_.Prog() / "PBTAVO.CFG").string(), held, 0),
              platform::LockResult::Locked);
    const std::string before = SiteContents(site_);
    SiteRunResult dry = site_.Pbtavo("--dry-run");
    EXPECT_EQ(SiteContents(site_), before);
    if (held == platform::LockMode::Exclusive) {
      EXPECT_EQ(dry.code, 1) << dry.out;
      EXPECT_NE(dry.out.find("another PBTAVO is converting this site"), std::string::npos)
          << dry.out;
    } else {
      EXPECT_EQ(dry.code, 0) << dry.out << dry.err;
      EXPECT_NE(dry.out.find("New users would be added to database."), std::string::npos)
          << dry.out;
    }
  }
}

// A journal left by a run cut short means files as no run left them: a dry
// run neither plays it back nor reads through it.
TEST_F(PbtavoDryRunAt, RefusesWhileAJournalIsLeft) {
  ASSERT_EQ(site_.Pbtavo("", "TAVO_EXIT_AT_WRITE=6 exec").code, platform::kExitAtWriteStatus);
  ASSERT_TRUE(fs::exists(site_.Journal()));
  const std::string before = SiteContents(site_);
  SiteRunResult dry = site_.Pbtavo("--dry-run");
  EXPECT_EQ(dry.code, 1);
  EXPECT_NE(dry.out.find(kLeftForARealRun), std::string::npos) << dry.out;
  EXPECT_EQ(SiteContents(site_), before);
}

// Which option goes with which: a slip of the fingers does nothing.
TEST_F(PbtavoDryRunAt, OptionsThatDoNotGoTogetherAreRefused) {
  const std::string before = SiteContents(site_);
  for (const char* options :
       {"--list", "--dry-run --undo", "-n --rebuild-index", "--undo --rebuild-index",
        "--mend-only -n", "--mend-only --undo", "--rebuild-index --mend-only", "--mend-only --list",
        "--fetch", "--fetch file:///x --dry-run", "--fetch file:///x --undo",
        "--rebuild-index --fetch file:///x", "--fetch file:///x --mend-only", "--max-age 5",
        "--fetch file:///x --max-age 0", "--fetch file:///x --max-age 10000",
        "--fetch file:///x --max-age 3d"}) {
    SiteRunResult r = site_.Pbtavo(options);
    EXPECT_EQ(r.code, 2) << options;
    EXPECT_NE(r.err.find("usage: pbtavo"), std::string::npos) << options << r.err;
  }
  EXPECT_EQ(SiteContents(site_), before);
}

}  // namespace
}  // namespace converter::testing
