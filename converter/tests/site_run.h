#pragma once
// A site laid out as a sysop lays it out, for tests that run the built
// pbtavo several times, or several at once: prog/ (pbtavo, PBTAVO.CFG,
// SITEKEYS.CFG), pb/ (CONFIG.PRO), pb/users/ (the five files, kept pristine
// in users.orig/ so that each run can start from them) and work/ (the
// current directory, with USERS.TVO and PBTAVO.LOG).

#include <string>

#include "site_fixture.h"

namespace converter::testing {

struct SiteRunResult {
  int code = -1;  // 128 + the signal that ended it
  std::string out, err;
};

class SiteRun {
 public:
  // `siteUsers` callers at the site; `packets` users in USERS.TVO, every third
  // a known caller (at most one packet for each), the others newcomers.
  void Build(int siteUsers, int packets);
  // The site with these callers and these users in USERS.TVO.
  void Build(const std::vector<SiteUser>& callers, const std::vector<TvoUser>& users);

  fs::path Prog() const { return dir_.path() / "prog"; }
  fs::path Pb() const { return dir_.path() / "pb"; }
  fs::path Users() const { return dir_.path() / "pb/users"; }
  fs::path Original() const { return dir_.path() / "users.orig"; }
  fs::path Work() const { return dir_.path() / "work"; }
  fs::path Root() const { return dir_.path(); }
  fs::path Journal() const;

  // The user files back as Build made them, and no log.
  void Restore();

  // `pbtavo arguments`, started through `launcher` (shell words that end in
  // exec, such as "TAVO_EXIT_AT_WRITE=5 exec"); killed after a minute.
  SiteRunResult Pbtavo(const std::string& arguments = "",
                       const std::string& launcher = "exec") const;
  // The same command, with its output into `out` and `err`, for a script
  // that starts several.
  std::string Command(const std::string& arguments, const std::string& launcher,
                      const fs::path& out, const fs::path& err) const;

 private:
  TempDir dir_;
};

// A site drawn from `seed`: callers of every security and subscription
// date, and in USERS.TVO known callers and newcomers of every update action,
// subscriptions run out, ending today and to come, names given twice, site
// operators of this site and of another, and users without a name - all
// that a run decides between.
struct RandomSite {
  std::vector<SiteUser> callers;
  std::vector<TvoUser> users;
};
RandomSite DrawSite(unsigned seed, int callers, int packets);

// Whether the five user files of `a` and `b` hold the same bytes, read a piece
// at a time (a large site's are hundreds of MiB).
::testing::AssertionResult SameUserFiles(const fs::path& a, const fs::path& b);

}  // namespace converter::testing
