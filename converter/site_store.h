#pragma once
// SiteStore: the one way the converter's decisions reach a site's user base,
// whichever BBS keeps it. The decisions (who is added, refreshed, renewed,
// demoted, deleted, with which password and level) read and change a user
// only through SiteUser; how the BBS lays him out, finds him by name, locks
// him and checks its own files stays with the store. The ProBoard files are
// one store, the Synchronet user base (converter/synchronet/) another; a
// third BBS is a third implementation beside them.
//
// The journal, the undo record and the dry run need no knowledge of a BBS
// either: every store keeps its users in files of fixed-size records, and
// hands those files out as StoreRecordFile, whose records they save and put
// back byte for byte.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kit/refusal.h"
#include "kit/text_dates.h"

namespace converter {

// What the decisions know of a user at the site.
struct SiteUser {
  std::string name;
  // The store's own level: the network's security where the BBS keeps it as
  // it is, the level the site's table gives it elsewhere (LevelFor).
  std::uint16_t security = 0;
  kit::PackedDate subDate = 0;  // 0: none
  bool deleted = false;
  // Only ever written, never read back where the BBS keeps a digest of it.
  std::string password;
};

// Which fields of SiteUser a write changes; the store keeps every other
// byte of the user's records as it found them.
enum UserChange : unsigned {
  kChangeSecurity = 1u << 0,
  kChangeSubDate = 1u << 1,
  kChangeDeleted = 1u << 2,
  kChangePassword = 1u << 3,
  // The site's defaults for known users applied again (a renewal), where
  // the store has any.
  kChangeDefaults = 1u << 4,
};

// Whether the base can hold a user of that name. A name it cannot hold is
// never written; the run lists it in one warning line with the count.
enum class NameFit {
  kFits,
  kTooLong,        // beyond what the base keeps of a name
  kCollides,       // the BBS's own lookup would take it for another user's
  kBadCharacters,  // a byte that would break the base's layout
};

// FindUser's answer: `record` is the user's number in the base (from 1), 0
// when there is none of that name.
struct FoundUser {
  std::int32_t record = 0;
  NameFit fit = NameFit::kFits;
};

// One file of fixed-size records of a store, for the journal and the undo
// record: their before-images are whole records, and a run's appends are
// taken back by cutting the file to its former number of records.
class StoreRecordFile {
 public:
  virtual ~StoreRecordFile() = default;
  // The file's DOS name, as the journal names it.
  virtual const std::string& Name() const = 0;
  virtual std::size_t RecordSize() const = 0;
  // Whole records; a partial record at the end is not counted.
  virtual std::int64_t Records() = 0;
  // Record n (from 0) of RecordSize() bytes; reading past the end throws
  // IoError 100.
  virtual void ReadRecord(std::int64_t n, std::span<std::uint8_t> record) = 0;
  virtual void WriteRecord(std::int64_t n, std::span<const std::uint8_t> record) = 0;
  virtual void AppendRecord(std::span<const std::uint8_t> record) = 0;
  virtual void TruncateRecords(std::int64_t records) = 0;
  // Forces what was written to the disk.
  virtual void Sync() = 0;
};

// A write the base refuses - a lock another program holds past the wait, a
// value the base cannot hold - throws this with its one line, before any
// byte of that write reaches a file. It is the programs' one refusal, told
// apart only so that a store's caller catches the store's alone.
class StoreRefused : public kit::Refusal {
 public:
  using kit::Refusal::Refusal;
};

class SiteStore {
 public:
  virtual ~SiteStore() = default;

  // The user of that name (compared without regard to case), or record 0,
  // with whether the base could hold the name at all. A name that does not
  // fit is not looked up further: its user is neither found nor added.
  virtual FoundUser FindUser(std::string_view name) = 0;
  virtual SiteUser ReadUser(std::int32_t record) = 0;
  // Changes `what` of user `record` to the values in `user`, and nothing
  // else of him.
  virtual void WriteUser(std::int32_t record, const SiteUser& user, unsigned what) = 0;
  // A new user with the site's defaults for new users and the fields of
  // `user`; returns his number.
  virtual std::int32_t AddUser(const SiteUser& user) = 0;

  // The level the store keeps for a network security value, and the one
  // of a user whose subscription has run out.
  virtual std::uint16_t LevelFor(std::uint16_t networkSecurity) const = 0;
  virtual std::uint16_t ExpiredLevel() const = 0;

  // The base's own checks before a run (for ProBoard the index and the
  // counts): one line for each thing wrong, none when the base is sound.
  virtual std::vector<std::string> Check() = 0;
  // Everything written so far reaches the files (and the disk).
  virtual void Commit() = 0;

  // The files whose records the store changes, in a fixed order.
  virtual std::vector<StoreRecordFile*> RecordFiles() = 0;
};

}  // namespace converter
