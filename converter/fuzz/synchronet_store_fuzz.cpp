// Any bytes as a Synchronet user base - user.tab, name.dat and node.dab cut
// from the input - opened by the store: its checks, every lookup and read,
// a change and an addition either work or are refused in a line, never
// crash, and a user added is found under his name afterwards.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "converter/synchronet/name_dat.h"
#include "converter/synchronet/synchronet_store.h"
#include "platform/io_error.h"

namespace {

namespace fs = std::filesystem;

// A false condition traps, which the fuzzer reports as a crash; unlike assert, this also holds in
// builds with NDEBUG.
void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// The directories are made once and serve every input, since an ofstream creates a file but not
// the directory it lies in.
struct SiteDirectory {
  fs::path path = fs::temp_directory_path() /
                  ("tavo-synchronet-fuzz-" + std::to_string(std::random_device{}()));
  SiteDirectory() {
    fs::create_directories(path / "ctrl");
    fs::create_directories(path / "data/user");
  }
  ~SiteDirectory() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

// Truncation keeps the tail of a longer earlier input out of this one; a size of 0 leaves an empty
// file.
void Write(const fs::path& file, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace converter;
  using namespace converter::synchronet;
  static const SiteDirectory site;
  // Keeps size - 2 below from wrapping around and both length bytes readable.
  if (size < 4) return 0;
  // Two bytes give where name.dat and node.dab begin.
  const std::size_t names = std::min<std::size_t>(size - 2, std::size_t(data[0]) * 27);
  // Each part is capped by what remains: with 100 bytes and length bytes 2 and 3, name.dat gets
  // 54, node.dab min(44, 45) = 44, and user.tab is left empty.
  const std::size_t nodes = std::min<std::size_t>(size - 2 - names, std::size_t(data[1]) * 15);
  const std::uint8_t* at = data + 2;
  Write(site.path / "data/user/name.dat", at, names);
  Write(site.path / "ctrl/node.dab", at + names, nodes);
  Write(site.path / "data/user/user.tab", at + names + nodes, size - 2 - names - nodes);
  SiteSettings settings;
  settings.ctrl = (site.path / "ctrl").string();
  settings.levels = {{0, 65535, 10}};
  settings.newFlags.fill(std::string(26, ' '));
  MainIni main;
  main.dataDirectory = (site.path / "data/").string();
  main.delDays = 0;
  StoreOptions options;
  options.lockWaitMilliseconds = 0;
  // A fixed moment instead of the clock, so that an input gives the same run each time.
  options.now = 1798761600;
  SynchronetStore store;
  if (!store.Open(settings, main, options).empty()) return 0;
  (void)store.Check();
  const std::int32_t users = store.Users();
  // Only whole slots are looked up; a cut one at the end is passed over.
  for (std::size_t n = 0; n * kNameSlotSize + kNameSlotSize <= names; ++n) {
    const std::string name = SlotName({at + n * kNameSlotSize, kNameSlotSize});
    const FoundUser found = store.FindUser(name);
    // name.dat and user.tab are cut independently, so a slot may lead to a number beyond the last
    // record.
    if (found.record > 0 && found.record <= users) (void)store.ReadUser(found.record);
  }
  try {
    // A refusal here also skips the addition below, as both share one try.
    if (users > 0) {
      SiteUser change;
      change.security = 20;
      change.password = "PW";
      change.deleted = true;
      store.WriteUser(1, change, kChangeSecurity | kChangePassword | kChangeDeleted);
    }
    SiteUser added;
    added.name = "Fuzz Added";
    added.password = "PW";
    const FoundUser before = store.FindUser(added.name);
    // The input may already hold this name, and then nothing is added.
    if (before.fit == NameFit::kFits && before.record == 0) {
      const std::int32_t n = store.AddUser(added);
      Check(store.FindUser(added.name).record == n);
      Check(store.ReadUser(n).name == added.name);
    }
  } catch (const StoreRefused&) {
  } catch (const platform::IoError&) {
  }
  store.Close();
  return 0;
}
