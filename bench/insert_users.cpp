// Inserts users into the USERS.TDB of the current directory through the
// manager's InsertUser, one full rewrite each, as the add-user screen does.
//
//   insert_users NAME...   the given names, ordinary users
//   insert_users --demo    the demo directory's few dozen users

#include <cstdio>
#include <string>
#include <vector>

#include "formats/site_tag.h"
#include "formats/user_record.h"
#include "kit/keys.h"
#include "kit/text_dates.h"
#include "manager/manager_state.h"
#include "manager/user_database.h"
#include "platform/console.h"
#include "platform/io_error.h"

namespace {

// One row of the demo table; main hands its fields one by one to MakeUser, and the rows below fill
// them by position, so reordering the fields means reordering every row.
struct DemoUser {
  const char* name;
  std::uint16_t security;
  std::uint8_t attribute;
  int expiresIn;  // days from today; negative: expired
  int site;       // a site operator's site, 0 for an ordinary user
};

// Each name may stand here only once: a name already in the database ends the run through the
// NeedsTerminal handler in main. Rows with a negative expiresIn all get the same past date, so -5
// and -100 give equal expiry.
const DemoUser kDemoUsers[] = {
    {"Jon Doe", 50, formats::kNormalUpdate, 365, 0},
    {"Ann Smith", 100, formats::kNormalUpdate, 365, 0},
    {"Anne Smith", 200, formats::kNormalUpdate, 365, 12},
    {"Peter Miller", 10, formats::kNormalUpdate, 30, 0},
    {"Maria Garcia", 50, formats::kNormalUpdate, 200, 0},
    {"Olaf Hansen", 50, formats::kRenewUser, 365, 0},
    {"Ingrid Berg", 100, formats::kNormalUpdate, 90, 0},
    {"Yuki Tanaka", 50, formats::kNormalUpdate, -20, 0},
    {"Carlos Silva", 10, formats::kNormalUpdate, 14, 0},
    {"Fatima Khan", 100, formats::kNormalUpdate, 365, 0},
    {"George Brown", 200, formats::kNormalUpdate, 365, 3},
    {"Helen Novak", 50, formats::kDeleteUser, -100, 0},
    {"Ivan Petrov", 50, formats::kNormalUpdate, 180, 0},
    {"Julia Rossi", 100, formats::kNormalUpdate, 365, 0},
    {"Karl Weber", 10, formats::kDoNotUpdate, 60, 0},
    {"Lena Fischer", 50, formats::kNormalUpdate, 365, 0},
    {"Mohammed Ali", 100, formats::kNormalUpdate, 120, 0},
    {"Nina Larsen", 50, formats::kNormalUpdate, -5, 0},
    {"Oscar Wilde", 10, formats::kNormalUpdate, 30, 0},
    {"Paula Moreau", 200, formats::kNormalUpdate, 365, 7},
    {"Quentin Blake", 50, formats::kNormalUpdate, 365, 0},
    {"Rosa Klein", 100, formats::kRenewUser, 365, 0},
    {"Sam Carter", 50, formats::kNormalUpdate, 45, 0},
    {"Tom Baker", 10, formats::kNormalUpdate, 7, 0},
    {"Ursula Dahl", 50, formats::kNormalUpdate, 365, 0},
    {"Victor Young", 100, formats::kNormalUpdate, 365, 0},
    {"Wendy Evans", 50, formats::kNormalUpdate, -60, 0},
    {"Xavier Quinn", 200, formats::kNormalUpdate, 365, 21},
    {"Yvonne Varga", 50, formats::kNormalUpdate, 365, 0},
    {"Zoltan Schulz", 10, formats::kNormalUpdate, 90, 0},
    {"Alice Cooper", 50, formats::kNormalUpdate, 365, 0},
    {"Bob Olsen", 100, formats::kNormalUpdate, 365, 0},
    {"Chen Wei", 50, formats::kNormalUpdate, 150, 0},
    {"Dora Ito", 50, formats::kNormalUpdate, 365, 0},
    {"Erik Jensen", 100, formats::kNormalUpdate, 365, 0},
    {"SysOp", 255, formats::kNormalUpdate, 3650, 1},
};

// Builds the record in memory only; InsertUser is what puts it into the file. It reads
// manager::StartDate for both dates, so main has to set that first.
formats::UserRecord MakeUser(const std::string& name, std::uint16_t security,
                             std::uint8_t attribute, int expiresIn, int site) {
  formats::UserRecord user;
  kit::UserKey key = kit::NewUserKey(name);
  user.SetName(name);
  // The key is made from the bare name before the site tag goes on, so the tag has no part in it.
  // The tagged name then replaces the one set above, and the mark must be added before
  // SetStoredKey stores the key.
  if (site > 0) {
    key = formats::AddSysopMark(key);
    user.SetName(formats::WithSiteTag(name, site));
  }
  user.SetStoredKey(key);
  user.SetSecurity(security);
  user.SetAttribute(attribute);
  user.SetLastUpdate(manager::StartDate);
  // AddDays only counts forward; an expired user ran out on a day long past.
  const kit::PackedDate subDate =
      expiresIn < 0 ? kit::TextToDate("06-30-2025")
                    : kit::AddDays(manager::StartDate, static_cast<std::int16_t>(expiresIn));
  // With expiresIn 365 this is StartDate plus 365 days; with -20 it is 06-30-2025 whatever today
  // is. The largest row, 3650, fits the int16_t of the cast.
  user.SetSubDate(subDate);
  return user;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.empty()) {
    (void)std::fprintf(stderr, "usage: insert_users NAME... | insert_users --demo\n");
    return 1;
  }
  platform::StartHeadlessConsole();
  kit::KitInit();
  // Has to come before the first MakeUser, which takes the last update and the expiry from it.
  manager::StartDate = kit::Today();
  try {
    if (!manager::OpenUserFile()) {
      (void)std::fprintf(stderr, "ERROR: File can not be opend\n");
      return 1;
    }
    int refused = 0;
    // Only the first argument is compared; names after --demo are ignored.
    if (arguments[0] == "--demo") {
      for (const DemoUser& d : kDemoUsers) {
        // A false from InsertUser counts as 1 and the loop goes on, so one refusal doesn't stop
        // the rest; an exception does.
        refused +=
            !manager::InsertUser(MakeUser(d.name, d.security, d.attribute, d.expiresIn, d.site));
      }
    } else {
      for (const std::string& name : arguments)
        refused += !manager::InsertUser(MakeUser(name, 10, formats::kNormalUpdate, 365, 0));
    }
    manager::UserFile.Close();
    // However many users were refused, the exit status is 1.
    return refused ? 1 : 0;
  } catch (const platform::NeedsTerminal&) {
    (void)std::fprintf(stderr, "insert_users: a name is already in USERS.TDB\n");
    return 1;
  } catch (const platform::IoError& e) {
    (void)std::fprintf(stderr, "%s\n", e.Report().c_str());
    return e.Code();
  }
}
