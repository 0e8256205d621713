/*
 * Builds a throwaway site under a temporary directory, runs the built pbtavo there as a separate
 * process and compares the user files it leaves. Build writes the pristine files to users.orig and
 * ends in Restore, which copies them to pb/users, so a test calls Restore again whenever a further
 * run must start from the same bytes. Pbtavo runs the shell line made by Command, waits for it and
 * collects its exit code and output. DrawSite supplies random callers and packets, and
 * SameUserFiles judges the outcome.
 */
#include "site_run.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>

#include "converter/batch_journal.h"
#include "formats/site_tag.h"
#include "test-support/unusual_files.h"

namespace converter::testing {

using formats::kUserFileNames;

using testsupport::ShellQuoted;

void SiteRun::Build(const std::vector<SiteUser>& callers, const std::vector<TvoUser>& users) {
  StartKit();
  LayOutSite(Prog(), Pb(), Users());
  for (const fs::path& d : {Original(), Work()}) fs::create_directories(d);
  WriteProBoardFiles(Original(), callers);
  WriteCompiledDatabase(Work() / "USERS.TVO", users);
  Restore();
}

void SiteRun::Build(int siteUsers, int packets) {
  std::vector<SiteUser> callers;
  callers.reserve(std::size_t(std::max(siteUsers, 0)));
  for (int i = 0; i < siteUsers; ++i) {
    callers.push_back(MakeSiteUser("Caller " + std::to_string(i), 10));
  }
  WriteProBoardFiles(Original(), callers);
  std::vector<TvoUser> users;
  for (int i = 0; i < packets; ++i) {
    // With 30 callers and 90 packets, i = 0, 3, ... 87 give Caller 0 to Caller 29 once each and
    // the other 60 are newcomers. Once the callers run out, multiples of 3 become newcomers too.
    std::string name = i % 3 == 0 && i / 3 < siteUsers ? "Caller " + std::to_string(i / 3)
                                                       : "Newcomer " + std::to_string(i);
    users.push_back({name, 1000000 + i, 30, DaysFromToday(100), std::uint8_t(i % 6 == 0 ? 3 : 1)});
  }
  Build(callers, users);
}

RandomSite DrawSite(unsigned seed, int callers, int packets) {
  StartKit();
  std::mt19937 random(seed);
  // Gives 0 to n - 1, so n must be positive. Every draw comes from one generator in a fixed order:
  // a pick added or moved changes all that follows it for a given seed.
  auto pick = [&](int n) { return int(random() % unsigned(n)); };
  RandomSite site;
  // Some callers already at the site's basic security (5), some deleted.
  for (int i = 0; i < callers; ++i) {
    SiteUser caller = MakeSiteUser("Caller " + std::to_string(i),
                                   std::uint16_t(pick(3) == 0 ? 5 : 10 + pick(50)));
    if (pick(5) == 0) caller.bbs.SetDeleted(true);
    site.callers.push_back(caller);
  }
  // Both sides of today and today itself, so the expiry comparison is tried at its boundary. They
  // are relative, so a seed's dates move with the calendar.
  const std::array<int, 6> days = {-400, -1, 0, 1, 100, 4000};
  for (int i = 0; i < packets; ++i) {
    TvoUser user;
    const int kind = pick(10);
    // Kinds 0 to 4 are known callers, 5 is a user without a name and 6 to 9 are newcomers. Without
    // callers, kinds 0 to 4 become newcomers too, which keeps pick from dividing by zero.
    if (kind < 5 && callers > 0) {
      user.name = "Caller " + std::to_string(pick(callers));  // now and then twice
    } else if (kind == 5) {
      user.name = "";
    } else {
      user.name = "Newcomer " + std::to_string(i);
    }
    user.key = 1000000 + pick(999999);
    user.security = std::uint16_t(1 + pick(100));
    user.subDate = pick(12) == 0 ? 0 : DaysFromToday(days[std::size_t(pick(int(days.size())))]);
    user.mode = std::uint8_t(pick(7));
    if (pick(12) == 0 && !user.name.empty()) {
      // A site operator, of this site (12) or of another.
      user.key += 1000000;
      user.name = formats::WithSiteTag(user.name, pick(2) == 0 ? 12 : 13);
    }
    site.users.push_back(user);
  }
  return site;
}

fs::path SiteRun::Journal() const {
  return Prog() / kJournalFileName;
}

void SiteRun::Restore() {
  // The directory goes first: fs::copy would fail on files that already exist, and anything a run
  // had added would stay behind.
  fs::remove_all(Users());
  fs::copy(Original(), Users());
  fs::remove(Work() / "PBTAVO.LOG");
}

std::string SiteRun::Command(const std::string& arguments, const std::string& launcher,
                             const fs::path& out, const fs::path& err) const {
  // The parentheses keep the directory change and PB inside a subshell, so several commands can be
  // joined in one script. Paths are quoted, while arguments and launcher are left to the shell to
  // split. Input from /dev/null means that a prompt meets end of file instead of waiting.
  return "(cd " + ShellQuoted(Work().string()) + " && export PB=" + ShellQuoted(Pb().string()) +
         " && " + launcher + " timeout -s KILL 60 " + ShellQuoted((Prog() / "pbtavo").string()) +
         " " + arguments + " > " + ShellQuoted(out.string()) + " 2> " + ShellQuoted(err.string()) +
         " < /dev/null)";
}

SiteRunResult SiteRun::Pbtavo(const std::string& arguments, const std::string& launcher) const {
  const fs::path out = dir_.path() / "stdout", err = dir_.path() / "stderr";
  int status =
      std::system(("sh -c " + ShellQuoted(Command(arguments, launcher, out, err))).c_str());
  SiteRunResult r;
  // A death by signal may reach us directly or as the shell's own exit status of 128 + the signal;
  // both end as the same code, 137 for KILL.
  if (WIFSIGNALED(status)) r.code = 128 + WTERMSIG(status);
  if (WIFEXITED(status)) r.code = WEXITSTATUS(status);
  r.out = ReadText(out);
  r.err = ReadText(err);
  return r;
}

::testing::AssertionResult SameUserFiles(const fs::path& a, const fs::path& b) {
  for (const char* name : kUserFileNames) {
    std::ifstream x(a / name, std::ios::binary), y(b / name, std::ios::binary);
    std::vector<char> p(1 << 20), q(1 << 20);
    while (x && y) {
      x.read(p.data(), std::streamsize(p.size()));
      y.read(q.data(), std::streamsize(q.size()));
      // The last read of a file is usually short, so the counts are compared first and only the
      // bytes just read are looked at, not what an earlier piece left in the buffer.
      if (x.gcount() != y.gcount() || !std::equal(p.begin(), p.begin() + x.gcount(), q.begin())) {
        return ::testing::AssertionFailure() << name << " differs";
      }
    }
    if (bool(x) != bool(y)) return ::testing::AssertionFailure() << name << " differs";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace converter::testing
