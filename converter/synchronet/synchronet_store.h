#pragma once
// The Synchronet site's user base as a SiteStore: user/user.tab and
// user/name.dat of the BBS's data directory, read and written under the
// BBS's own locks (a record of user.tab as its byte range, name.dat whole),
// each held only for one user's change. A lock another program holds past
// the wait refuses that change, in one line, before any byte of it is
// written.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "converter/site_store.h"
#include "converter/synchronet/name_dat.h"
#include "converter/synchronet/site_settings.h"
#include "converter/synchronet/user_tab.h"
#include "platform/file_name_lock.h"
#include "platform/range_lock.h"
#include "platform/record_file.h"

namespace converter::synchronet {

struct StoreOptions {
  // How long a lock of the BBS is waited for (the BBS itself tries for
  // about 100 s, but never holds one long).
  int lockWaitMilliseconds = platform::kLockWaitMilliseconds;
  // The run's moment, for FIRSTON, PWMOD, DELDATE and the age of deleted
  // users; the clock's when not given.
  std::optional<std::int64_t> now;
  // For a look that writes nothing: the files are opened for reading only,
  // and a write is run-time error 5.
  bool readOnly = false;
};

// A StoreRecordFile over one open file of the store.
class StoreFile final : public StoreRecordFile {
 public:
  explicit StoreFile(platform::RecordFile& file) : file_(file) {}
  const std::string& Name() const override { return file_.Name(); }
  std::size_t RecordSize() const override { return file_.RecordSize(); }
  std::int64_t Records() override { return file_.FileSize(); }
  void ReadRecord(std::int64_t n, std::span<std::uint8_t> record) override;
  void WriteRecord(std::int64_t n, std::span<const std::uint8_t> record) override;
  void AppendRecord(std::span<const std::uint8_t> record) override;
  void TruncateRecords(std::int64_t records) override;
  void Sync() override { file_.Sync(); }

 private:
  platform::RecordFile& file_;
};

// A range of a RangeLocks held to the end of its scope.
class HeldRange {
 public:
  HeldRange() = default;
  HeldRange(platform::RangeLocks& locks, std::int64_t offset, std::int64_t length)
      : locks_(&locks), offset_(offset), length_(length) {}
  ~HeldRange() { Unlock(); }
  HeldRange(const HeldRange&) = delete;
  HeldRange& operator=(const HeldRange&) = delete;
  HeldRange(HeldRange&& other) noexcept { *this = std::move(other); }
  HeldRange& operator=(HeldRange&& other) noexcept;
  void Unlock();

 private:
  platform::RangeLocks* locks_ = nullptr;
  std::int64_t offset_ = 0, length_ = 0;
};

class SynchronetStore final : public SiteStore {
 public:
  SynchronetStore() = default;
  SynchronetStore(const SynchronetStore&) = delete;
  SynchronetStore& operator=(const SynchronetStore&) = delete;

  // Opens user/user.tab and user/name.dat of main.ini's data directory; none
  // is created. "" when both opened, else the one line that says why not.
  std::string Open(const SiteSettings& settings, const MainIni& main, StoreOptions options = {});
  void Close();

  FoundUser FindUser(std::string_view name) override;
  SiteUser ReadUser(std::int32_t record) override;
  // LEVEL, EXPIRE and PASS (upper-cased, with PWMOD) as `what` names them;
  // a delete blanks the name.dat slot and sets MISC bit 0x1 and DELDATE. The
  // BBS has no defaults for known users: kChangeDefaults changes nothing.
  void WriteUser(std::int32_t record, const SiteUser& user, unsigned what) override;
  std::int32_t AddUser(const SiteUser& user) override;
  std::uint16_t LevelFor(std::uint16_t networkSecurity) const override {
    return settings_.LevelFor(networkSecurity);
  }
  std::uint16_t ExpiredLevel() const override { return settings_.expiredLevel; }
  std::vector<std::string> Check() override;
  void Commit() override;
  std::vector<StoreRecordFile*> RecordFiles() override { return {&userTabFile_, &nameDatFile_}; }

  // Nodes that stayed locked when a changed user was online there: each is
  // a line for the run's warnings.
  const std::vector<std::string>& Warnings() const { return warnings_; }
  std::int32_t Users() { return std::int32_t(userTab_.FileSize()); }

 private:
  std::string UserTabName() const { return main_.dataDirectory + "user/user.tab"; }
  std::string NameDatName() const { return main_.dataDirectory + "user/name.dat"; }
  HeldRange LockNames(platform::LockMode mode);
  HeldRange LockRecord(std::int32_t record, platform::LockMode mode);
  UserTabRecord ReadRecord(std::int32_t record);
  // name.dat as it stands on the disk, when another program has changed it
  // since it was last read or written here.
  void LoadNames(bool always);
  void RememberNames();
  void SetSlot(std::int32_t record, std::string_view name);
  bool Reusable(std::int32_t record);
  bool SlotBlankOnDisk(std::int32_t record);
  std::int32_t NewUserNumber();
  void TellNodes(std::int32_t record);
  [[noreturn]] void Refuse(const std::string& what) const;

  SiteSettings settings_;
  MainIni main_;
  StoreOptions options_;
  std::int64_t now_ = 0;
  platform::RecordFile userTab_, nameDat_;
  // The BBS's locks, each file's through one open file of its own.
  platform::RangeLocks userTabLocks_, nameDatLocks_;
  // ctrl/node.dab, when the BBS has one at the start.
  platform::RecordFile nodeDab_;
  platform::RangeLocks nodeLocks_;
  StoreFile userTabFile_{userTab_}, nameDatFile_{nameDat_};
  std::vector<std::string> slots_;  // name.dat's names, by number - 1
  // Login key -> the slots of names with that key, ascending.
  std::unordered_map<std::string, std::vector<std::int32_t>> byKey_;
  std::set<std::int32_t> reusable_;  // numbers a new user may take again
  platform::FileIdentity namesSeen_;
  std::vector<std::string> warnings_;
};

// The subscription's end as EXPIRE: its last second, so the user keeps
// his level through that day as at every other site. 0 gives "".
std::string ExpireText(kit::PackedDate subDate);
kit::PackedDate ExpireDate(std::string_view expire);

}  // namespace converter::synchronet
