// The Synchronet store on a large base: a base of N users is laid out in
// DIR, then every user is looked up, read and given a new level and expiry
// (as a refresh does), M new users are added, and all is synced; beside it
// the floor, one read and one write of every record and a sync. Prints the
// seconds of each.
//
//   synchronet_store DIR [users] [new users]

#include "converter/synchronet/synchronet_store.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "converter/synchronet/name_dat.h"
#include "kit/text_dates.h"
#include "platform/record_file.h"

namespace {

namespace fs = std::filesystem;
using namespace converter;
using namespace converter::synchronet;

// LayOut and the refresh loop both build names here, so the lookups ask for exactly what was
// stored.
std::string UserName(int i) {
  return "Bench User " + std::to_string(i);
}

// User i becomes the i-th record of user.tab and the i-th slot of name.dat, counted from 1; the
// refresh loop relies on that. Files of an earlier run are truncated, and both streams close on
// return, so the data is written out before Floor opens user.tab.
void LayOut(const fs::path& dir, int users) {
  fs::create_directories(dir / "ctrl");
  fs::create_directories(dir / "data/user");
  std::ofstream(dir / "ctrl/main.ini") << "[dir]\ndata = ../data/\ndeldays = 30\n";
  std::ofstream tab(dir / "data/user/user.tab", std::ios::binary | std::ios::trunc);
  std::ofstream names(dir / "data/user/name.dat", std::ios::binary | std::ios::trunc);
  for (int i = 1; i <= users; ++i) {
    UserTabRecord r;
    (void)r.SetField(UserField::kId, std::to_string(i));
    (void)r.SetField(UserField::kAlias, UserName(i));
    (void)r.SetField(UserField::kName, UserName(i));
    (void)r.SetField(UserField::kPass, "PASSWORD");
    (void)r.SetField(UserField::kLevel, "20");
    (void)r.SetField(UserField::kLocation, "Somewhere Far Away");
    (void)r.SetField(UserField::kExpire, "20271231T235959Z");
    (void)r.SetField(UserField::kLastOn, "20270101T080000Z");
    tab.write(reinterpret_cast<const char*>(r.Bytes().data()), std::streamsize(r.Bytes().size()));
    const NameSlot slot = MakeSlot(UserName(i));
    names.write(reinterpret_cast<const char*>(slot.data()), std::streamsize(slot.size()));
  }
}

// A steady clock, so setting the system time during a run can't bend the result.
double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Writes back each record just as it was read, so the store afterwards works on the same base. The
// time includes opening and closing the file.
double Floor(const fs::path& dir) {
  const auto start = std::chrono::steady_clock::now();
  platform::RecordFile file;
  file.Assign((dir / "data/user/user.tab").string());
  if (!file.Reset(kUserRecordSize)) std::exit(1);
  std::vector<std::uint8_t> record(kUserRecordSize);
  const std::int64_t n = file.FileSize();
  for (std::int64_t k = 0; k < n; ++k) {
    file.Seek(k);
    file.Read(record);
    // Reading moved the file on to record k + 1; without this second seek the write would land on
    // the next record.
    file.Seek(k);
    file.Write(record);
  }
  file.Sync();
  file.Close();
  return Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    (void)std::fprintf(stderr, "usage: synchronet_store DIR [users] [new users]\n");
    return 2;
  }
  const fs::path dir = argv[1];
  const int users = argc > 2 ? std::atoi(argv[2]) : 100000;
  const int added = argc > 3 ? std::atoi(argv[3]) : 10000;
  LayOut(dir, users);
  SiteSettings settings;
  settings.ctrl = (dir / "ctrl").string();
  settings.levels = {{0, 65535, 30}};
  settings.newFlags.fill(std::string(26, ' '));
  // Filled by hand to match the main.ini that LayOut writes: ../data/ seen from ctrl is DIR/data/,
  // and both say 30 days. Change them together.
  MainIni main;
  main.dataDirectory = (dir / "data/").string();
  main.delDays = 30;
  const double floor = Floor(dir);
  auto start = std::chrono::steady_clock::now();
  SynchronetStore store;
  // Open reports failure as a text; an empty one means the store is ready.
  if (const std::string error = store.Open(settings, main); !error.empty()) {
    (void)std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const double open = Seconds(start);
  start = std::chrono::steady_clock::now();
  SiteUser change;
  change.security = 30;
  change.subDate = kit::TextToDate("12-31-2028");
  for (int i = 1; i <= users; ++i) {
    const FoundUser found = store.FindUser(UserName(i));
    // A wrong or missing match ends the run with status 1, since timings of a failed lookup would
    // mean nothing.
    if (found.record != i) return 1;
    SiteUser user = store.ReadUser(found.record);
    user.security = change.security;
    user.subDate = change.subDate;
    // The flags name just the two fields changed above; the rest of user is as ReadUser gave it.
    store.WriteUser(found.record, user, kChangeSecurity | kChangeSubDate);
  }
  const double refresh = Seconds(start);
  start = std::chrono::steady_clock::now();
  for (int i = 0; i < added; ++i) {
    SiteUser user;
    // Another prefix than UserName's, so no added user shares a name with the base.
    user.name = "New User " + std::to_string(i);
    user.password = "NEWPASS";
    user.security = 30;
    store.AddUser(user);
  }
  const double add = Seconds(start);
  start = std::chrono::steady_clock::now();
  store.Commit();
  const double commit = Seconds(start);
  // The ratio leaves out open and add, though the sync also covers the added users. With a floor
  // of 0.5 s, a refresh of 0.9 s and a sync of 0.1 s it prints 2.00x.
  std::printf(
      "%d users: floor (read + write + sync) %.3f s; open %.3f s, refresh %.3f s, "
      "%d added %.3f s, sync %.3f s; refresh + sync %.2fx the floor\n",
      users, floor, open, refresh, added, add, commit, (refresh + commit) / floor);
  return 0;
}
