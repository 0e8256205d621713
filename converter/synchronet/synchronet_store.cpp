/*
 * Keeps user.tab, one record per user, in step with name.dat, one name slot per user, while the
 * BBS may be using both. Open loads the slots into memory, with an index by login key and a set of
 * deleted users' numbers that may be taken again; LoadNames rebuilds these when name.dat looks
 * changed, and SetSlot updates them with each slot it writes. Records and users count from 1,
 * slots and file positions from 0. Writers lock name.dat before a record, finish every check that
 * can refuse, then write the slot before the record. Refusals after opening are thrown as
 * StoreRefused.
 */
#include "converter/synchronet/synchronet_store.h"

#include <algorithm>

#include "converter/synchronet/node_dab.h"
#include "kit/text_dates.h"
#include "platform/system.h"

namespace converter::synchronet {
namespace {

using platform::LockMode;
using platform::LockResult;

// Changes ASCII letters only; bytes of other character sets pass through unchanged.
std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  }
  return out;
}

// Each text completes the sentence that Require builds after the field's name and user number.
std::string_view WriteProblem(FieldWrite result) {
  switch (result) {
    case FieldWrite::kBadCharacter:
      return "holds a TAB or an LF";
    case FieldWrite::kTooLong:
      return "is longer than the BBS keeps";
    case FieldWrite::kNoRoom:
      return "does not fit in the record's 1,000 bytes";
    case FieldWrite::kNoField:
      return "has no place in the damaged record";
    case FieldWrite::kWritten:
      break;
  }
  return "";
}

// Rounds up to whole seconds, so 1500 ms reads "2 s" and a wait of 1 ms does not read "0 s".
std::string WaitText(int milliseconds) {
  return std::to_string((milliseconds + 999) / 1000) + " s";
}

}  // namespace

// Gives up its own range before taking over the other's, and leaves the other empty so that a
// range is unlocked once. In `lock = LockRecord(...)` the new lock is already held when the old
// one goes.
HeldRange& HeldRange::operator=(HeldRange&& other) noexcept {
  if (this != &other) {
    Unlock();
    locks_ = std::exchange(other.locks_, nullptr);
    offset_ = other.offset_;
    length_ = other.length_;
  }
  return *this;
}

// A null `locks_` means nothing is held, so a second call does nothing.
void HeldRange::Unlock() {
  if (locks_ != nullptr) locks_->Unlock(offset_, length_);
  locks_ = nullptr;
}

// Another program may have written the file since the last read, hence the Refresh before each
// one. `n` counts from 0.
void StoreFile::ReadRecord(std::int64_t n, std::span<std::uint8_t> record) {
  file_.Refresh();
  file_.Seek(n);
  file_.Read(record);
}

void StoreFile::WriteRecord(std::int64_t n, std::span<const std::uint8_t> record) {
  file_.Seek(n);
  file_.Write(record);
  file_.Flush();
}

// The size is taken after the Refresh, so the record goes behind whatever others have added by
// then.
void StoreFile::AppendRecord(std::span<const std::uint8_t> record) {
  file_.Refresh();
  file_.Seek(file_.FileSize());
  file_.Write(record);
  file_.Flush();
}

// Keeps the first `records` records: 5 keeps numbers 0 to 4 and cuts from number 5 on.
void StoreFile::TruncateRecords(std::int64_t records) {
  file_.Seek(records);
  file_.Truncate();
}

// The user keeps his access through the whole last day: 86399 is that day's final second,
// 23:59:59. A date of 0 means no expiry and gives an empty field.
std::string ExpireText(kit::PackedDate subDate) {
  if (subDate == 0) return {};
  const std::string text = kit::DateToText(subDate);  // MM-DD-YYYY
  auto digits = [&](std::size_t at, std::size_t n) {
    int value = 0;
    for (std::size_t i = at; i < at + n; ++i) value = value * 10 + (text[i] - '0');
    return value;
  };
  const int month = digits(0, 2), day = digits(3, 2), year = digits(6, 4);
  return DateText(kit::DaysFromCivil(year, month, day) * 86400 + 86399);
}

// Takes only the day from a text that starts YYYYMMDD, so one starting "20301231" becomes
// "12-31-2030". What ParseDate does not accept gives 0, the same value ExpireText writes as an
// empty field.
kit::PackedDate ExpireDate(std::string_view expire) {
  if (!ParseDate(expire)) return 0;
  const std::string text = std::string(expire.substr(4, 2)) + "-" +
                           std::string(expire.substr(6, 2)) + "-" +
                           std::string(expire.substr(0, 4));
  return kit::TextToDate(text);
}

// Returns an empty string on success and the reason when user.tab or name.dat cannot be opened.
// Closing first lets the same store be opened again without old names left in memory.
std::string SynchronetStore::Open(const SiteSettings& settings, const MainIni& main,
                                  StoreOptions options) {
  Close();
  settings_ = settings;
  main_ = main;
  options_ = options;
  now_ = options.now.value_or(platform::UtcSeconds());
  warnings_.clear();
  userTab_.Assign(UserTabName());
  nameDat_.Assign(NameDatName());
  const platform::FileAccess access =
      options.readOnly ? platform::FileAccess::kReadOnly : platform::FileAccess::kReadWrite;
  const std::string how = options.readOnly ? "reading" : "writing";
  if (!userTab_.Reset(kUserRecordSize, access)) {
    return UserTabName() + ": cannot be opened for " + how;
  }
  if (!nameDat_.Reset(kNameSlotSize, access)) {
    userTab_.Close();
    return NameDatName() + ": cannot be opened for " + how;
  }
  // Without locks on this file system the store goes on, as the BBS would.
  userTabLocks_.Open(UserTabName(), !options.readOnly);
  nameDatLocks_.Open(NameDatName(), !options.readOnly);
  std::string ctrl = settings.ctrl;
  if (!ctrl.empty() && ctrl.back() != '/') ctrl += '/';
  nodeDab_.Assign(ctrl + "node.dab");
  // node.dab is optional: if it does not open, the store works on and TellNodes does nothing.
  if (nodeDab_.Reset(kNodeRecordSize, access)) nodeLocks_.Open(nodeDab_.Name(), !options.readOnly);
  HeldRange names = LockNames(LockMode::Shared);
  LoadNames(true);
  return {};
}

void SynchronetStore::Close() {
  nodeLocks_.Close();
  nodeDab_.Close();
  userTabLocks_.Close();
  nameDatLocks_.Close();
  userTab_.Close();
  nameDat_.Close();
  slots_.clear();
  byKey_.clear();
  reusable_.clear();
}

void SynchronetStore::Refuse(const std::string& what) const {
  throw StoreRefused(what + "; nothing of it was written");
}

// Only Busy refuses; other results go on, which covers file systems without locks. The readers and
// writers here all ask for the same range, so a shared holder keeps an exclusive one out.
HeldRange SynchronetStore::LockNames(LockMode mode) {
  if (nameDatLocks_.Lock(0, 0, mode, options_.lockWaitMilliseconds) == LockResult::Busy) {
    Refuse(NameDatName() + ": locked by another program for " +
           WaitText(options_.lockWaitMilliseconds));
  }
  return HeldRange(nameDatLocks_, 0, 0);
}

HeldRange SynchronetStore::LockRecord(std::int32_t record, LockMode mode) {
  // User 1 starts at byte 0. The multiplication is done in 64 bits, so high user numbers do not
  // overflow.
  const std::int64_t at = std::int64_t(record - 1) * std::int64_t(kUserRecordSize);
  if (userTabLocks_.Lock(at, kUserRecordSize, mode, options_.lockWaitMilliseconds) ==
      LockResult::Busy) {
    Refuse(UserTabName() + ": user " + std::to_string(record) + " locked by another program for " +
           WaitText(options_.lockWaitMilliseconds));
  }
  return HeldRange(userTabLocks_, at, kUserRecordSize);
}

UserTabRecord SynchronetStore::ReadRecord(std::int32_t record) {
  std::array<std::uint8_t, kUserRecordSize> bytes{};
  userTabFile_.ReadRecord(record - 1, bytes);
  return UserTabRecord(bytes);
}

void SynchronetStore::RememberNames() {
  namesSeen_ = nameDat_.Identity();
}

// Callers hold the name.dat lock, so the slots cannot shift while they are read. Unless `always`
// is set, a file that looks the same as at the last load is not read again.
void SynchronetStore::LoadNames(bool always) {
  nameDat_.Refresh();
  if (!always && nameDat_.Identity() == namesSeen_) return;
  slots_.clear();
  byKey_.clear();
  reusable_.clear();
  const std::int64_t count = nameDat_.FileSize();
  slots_.reserve(std::size_t(count));
  nameDat_.Seek(0);
  NameSlot slot{};
  for (std::int64_t n = 0; n < count; ++n) {
    nameDat_.Read(slot);
    slots_.push_back(SlotName(slot));
    // Slots are read in ascending order, so the front of each list is the earliest user with that
    // login key. FindUser counts on this.
    if (!slots_.back().empty()) byKey_[LoginKey(slots_.back())].push_back(std::int32_t(n));
  }
  const std::int64_t records = userTab_.FileSize();
  // Only a blank slot with a record behind it can be offered again, so the loop stops at the
  // shorter of the two files.
  for (std::int64_t n = 0; n < count && n < records; ++n) {
    if (slots_[std::size_t(n)].empty() && Reusable(std::int32_t(n + 1))) {
      reusable_.insert(std::int32_t(n + 1));
    }
  }
  RememberNames();
}

// Counts from the deletion date, or from the last logon when that date is unreadable; with neither
// the number is kept back. With 30 days the wait is 2,592,000 seconds, and a user exactly that old
// qualifies. `now_` is fixed at Open, so one run judges all users by the same time.
bool SynchronetStore::Reusable(std::int32_t record) {
  if (!main_.delDays) return false;
  const UserTabRecord r = ReadRecord(record);
  if ((r.Misc() & kMiscDeleted) == 0) return false;
  std::optional<std::int64_t> since = ParseDate(r.Field(UserField::kDelDate));
  if (!since) since = ParseDate(r.Field(UserField::kLastOn));
  if (!since) return false;
  return now_ - *since >= std::int64_t(*main_.delDays) * 86400;
}

// name.dat's times are as coarse as the system's clock tick: a slot the BBS
// wrote in place soon after one of ours leaves the file as it looked, so the
// slot a new user is to take is read again first.
bool SynchronetStore::SlotBlankOnDisk(std::int32_t record) {
  NameSlot slot{};
  nameDat_.Refresh();
  nameDat_.Seek(record - 1);
  nameDat_.Read(slot);
  return SlotName(slot).empty();
}

// Gives the user number when the name is his, and record 0 otherwise. Record 0 with kFits means
// the name is free, and this is what AddUser requires.
FoundUser SynchronetStore::FindUser(std::string_view name) {
  if (NameHasBadByte(name)) return {0, NameFit::kBadCharacters};
  if (NameTooLong(name)) return {0, NameFit::kTooLong};
  // name.dat as last read: a name the BBS took meanwhile is met by AddUser,
  // which reads name.dat again under its lock.
  auto found = byKey_.find(LoginKey(name));
  if (found == byKey_.end()) return {};
  // The login takes the first name that matches; the user is ours only
  // when that is his own.
  const std::int32_t first = found->second.front();
  // Login keys can be equal for names that differ. Comparing the upper-cased names tells the same
  // user from another one who would be logged in under this name.
  if (Upper(slots_[std::size_t(first)]) != Upper(name)) return {0, NameFit::kCollides};
  // A slot past user.tab's end is an addition cut short between its two
  // writes: the user is not there yet, and AddUser ends what it began.
  if (first >= userTab_.FileSize()) return {};
  return {first + 1, NameFit::kFits};
}

SiteUser SynchronetStore::ReadUser(std::int32_t record) {
  HeldRange lock = LockRecord(record, LockMode::Shared);
  const UserTabRecord r = ReadRecord(record);
  SiteUser user;
  user.name = r.Field(UserField::kAlias);
  // Clamped before the cast, which would otherwise turn -1 into 65535 and 70000 into 4464.
  user.security = std::uint16_t(std::clamp(r.Level(), 0, 65535));
  user.subDate = ExpireDate(r.Field(UserField::kExpire));
  user.deleted = (r.Misc() & kMiscDeleted) != 0;
  user.password = r.Field(UserField::kPass);
  return user;
}

// Writes one slot and makes the same change in memory; an empty `name` blanks it. The caller holds
// name.dat exclusively and has loaded the names.
void SynchronetStore::SetSlot(std::int32_t record, std::string_view name) {
  const NameSlot blank = MakeSlot("");
  // Blank slots fill the way up to the wanted one. With 3 slots and record 5, slot index 3 is
  // written blank and the name then goes to index 4.
  while (std::int32_t(slots_.size()) < record - 1) {
    nameDat_.Seek(std::int64_t(slots_.size()));
    nameDat_.Write(blank);
    slots_.emplace_back();
  }
  nameDat_.Seek(record - 1);
  nameDat_.Write(MakeSlot(name));
  nameDat_.Flush();
  if (std::int32_t(slots_.size()) < record) slots_.emplace_back();
  std::string& slot = slots_[std::size_t(record - 1)];
  // The old name leaves the index before the slot is overwritten, since its key is computed from
  // the slot. An emptied list is removed too, because FindUser takes the front of whatever list it
  // finds.
  if (!slot.empty()) {
    std::vector<std::int32_t>& same = byKey_[LoginKey(slot)];
    std::erase(same, record - 1);
    if (same.empty()) byKey_.erase(LoginKey(slot));
  }
  slot = std::string(name);
  if (!slot.empty()) {
    std::vector<std::int32_t>& same = byKey_[LoginKey(slot)];
    // Inserted in order, so that the earliest user stays at the front.
    same.insert(std::lower_bound(same.begin(), same.end(), record - 1), record - 1);
  }
  // The number leaves the set even when the slot was just blanked; only LoadNames puts numbers in.
  // RememberNames comes after the flush so that this write is not taken for another program's
  // change.
  reusable_.erase(record);
  RememberNames();
}

namespace {

// Turns a failed field write into a refusal. Callers use it while the record exists only in
// memory, which is what makes the message's last words true.
void Require(FieldWrite result, UserField field, std::int32_t record) {
  if (result != FieldWrite::kWritten) {
    throw StoreRefused("user.tab: " + std::string(FieldName(field)) + " of user " +
                       std::to_string(record) + " " + std::string(WriteProblem(result)) +
                       "; nothing of it was written");
  }
}

void Apply(UserTabRecord& r, UserField field, std::string_view value, std::int32_t record) {
  Require(r.SetField(field, value), field, record);
}

std::string PassText(const std::string& password, std::int32_t record) {
  // The BBS upper-cases what is typed; an empty PASS asks no password.
  if (password.empty()) {
    throw StoreRefused("user.tab: an empty password for user " + std::to_string(record) +
                       "; nothing of it was written");
  }
  return Upper(password);
}

}  // namespace

// Changes only the fields named in `what`. The record is read again under its exclusive lock, so
// what the BBS has put in the other fields is kept.
void SynchronetStore::WriteUser(std::int32_t record, const SiteUser& user, unsigned what) {
  const bool names = (what & kChangeDeleted) != 0;
  HeldRange namesLock;
  // name.dat is locked only when the deleted state changes, and before the record, the same order
  // as in AddUser. Two writers that took them in opposite orders could each wait for the other.
  if (names) {
    namesLock = LockNames(LockMode::Exclusive);
    LoadNames(false);
  }
  HeldRange lock = LockRecord(record, LockMode::Exclusive);
  UserTabRecord r = ReadRecord(record);
  if ((what & kChangeSecurity) != 0) {
    if (user.security > kHighestLevel) {
      Refuse("user.tab: level " + std::to_string(user.security) + " for user " +
             std::to_string(record) + " is above 99");
    }
    Apply(r, UserField::kLevel, std::to_string(user.security), record);
  }
  if ((what & kChangeSubDate) != 0) Apply(r, UserField::kExpire, ExpireText(user.subDate), record);
  if ((what & kChangePassword) != 0) {
    Apply(r, UserField::kPass, PassText(user.password, record), record);
    Apply(r, UserField::kPwMod, DateText(now_), record);
  }
  // Stays empty for a deletion, so SetSlot then blanks the name; taking a user back fills it from
  // his ALIAS.
  std::string slot;
  if (names) {
    std::uint32_t misc = r.Misc();
    if (user.deleted) {
      misc |= kMiscDeleted;
      Apply(r, UserField::kDelDate, DateText(now_), record);
    } else {
      misc &= ~kMiscDeleted;
      Apply(r, UserField::kDelDate, "", record);
      slot = r.Field(UserField::kAlias);
    }
    Require(r.SetMisc(misc), UserField::kMisc, record);
  }
  // Taken back, he gets his name again where his slot was blanked; a slot
  // that still names him stays as it is.
  const bool slotChanges = names && (user.deleted || std::size_t(record) > slots_.size() ||
                                     slots_[std::size_t(record - 1)].empty());
  // The last check that can refuse comes before SetSlot, the first write to either file.
  if (slotChanges && !user.deleted && slot.empty()) {
    Refuse("user.tab: user " + std::to_string(record) + " has no ALIAS to be known by again");
  }
  if (slotChanges) SetSlot(record, slot);
  userTabFile_.WriteRecord(record - 1, r.Bytes());
  // Both locks go before TellNodes, which may itself wait for locked nodes; others need not wait
  // for the two files meanwhile.
  lock.Unlock();
  namesLock.Unlock();
  TellNodes(record);
}

// Each candidate is tested again in memory, on disk and by its record. One that fails is dropped
// from the set, so the loop ends. Otherwise the number follows the longer file: 12 slots and 10
// records give 13.
std::int32_t SynchronetStore::NewUserNumber() {
  while (!reusable_.empty()) {
    const std::int32_t n = *reusable_.begin();
    if (slots_[std::size_t(n - 1)].empty() && SlotBlankOnDisk(n) && Reusable(n)) return n;
    reusable_.erase(reusable_.begin());
  }
  return std::int32_t(std::max<std::int64_t>(std::int64_t(slots_.size()), userTab_.FileSize())) + 1;
}

// Holds name.dat exclusively from the search to the last write, so no other program that honours
// the lock can take the name or the number in between.
std::int32_t SynchronetStore::AddUser(const SiteUser& user) {
  HeldRange namesLock = LockNames(LockMode::Exclusive);
  LoadNames(false);
  // FindUser compares slots with user.tab's size, so the size has to be current.
  userTab_.Refresh();
  const FoundUser found = FindUser(user.name);
  if (found.fit != NameFit::kFits || found.record != 0 || user.name.empty()) {
    Refuse("name.dat: \"" + user.name + "\" cannot be added as a new user");
  }
  // A key still in the index after FindUser called the name free belongs to an addition cut short.
  // With 7 records and the name in slot index 7, user 8 is completed and no new number is taken.
  auto cutShort = byKey_.find(LoginKey(user.name));
  std::int32_t n = cutShort != byKey_.end() ? cutShort->second.front() + 1 : NewUserNumber();
  // The record is built in memory first, so a password, level or field that is refused leaves both
  // files untouched.
  UserTabRecord r;
  Apply(r, UserField::kId, std::to_string(n), n);
  Apply(r, UserField::kAlias, user.name, n);
  Apply(r, UserField::kName, user.name, n);
  Apply(r, UserField::kPass, PassText(user.password, n), n);
  Apply(r, UserField::kPwMod, DateText(now_), n);
  if (user.security > kHighestLevel) {
    Refuse("user.tab: level " + std::to_string(user.security) + " for a new user is above 99");
  }
  Apply(r, UserField::kLevel, std::to_string(user.security), n);
  Apply(r, UserField::kExpire, ExpireText(user.subDate), n);
  Apply(r, UserField::kFirstOn, DateText(now_), n);
  const std::array<UserField, 4> flags = {UserField::kFlags1, UserField::kFlags2,
                                          UserField::kFlags3, UserField::kFlags4};
  for (std::size_t i = 0; i < flags.size(); ++i) Apply(r, flags[i], settings_.newFlags[i], n);
  Apply(r, UserField::kExempt, settings_.newExempt, n);
  Apply(r, UserField::kRest, settings_.newRest, n);
  HeldRange lock = LockRecord(n, LockMode::Exclusive);
  // The deleted user's record could have changed before its lock was ours.
  while (reusable_.contains(n) && !Reusable(n)) {
    reusable_.erase(n);
    n = NewUserNumber();
    Apply(r, UserField::kId, std::to_string(n), n);
    lock = LockRecord(n, LockMode::Exclusive);
  }
  // name.dat first, as the BBS does: a slot without its record yet is a
  // user no login finds the password of.
  SetSlot(n, user.name);
  UserTabRecord gap;
  Require(gap.SetMisc(kMiscDeleted), UserField::kMisc, n);
  userTab_.Refresh();
  // Missing records before the new one are written as deleted users. With 10 records and n = 13,
  // positions 10 and 11 are filled and the user goes to position 12.
  for (std::int64_t k = userTab_.FileSize(); k < n - 1; ++k) {
    userTab_.Seek(k);
    userTab_.Write(gap.Bytes());
  }
  userTabFile_.WriteRecord(n - 1, r.Bytes());
  return n;
}

// The user's record is already written by now, so a node that could not be told gives a warning
// and not a refusal.
void SynchronetStore::TellNodes(std::int32_t record) {
  if (!nodeDab_.IsOpen()) return;
  const NodesTold told =
      TellNodesToReRead(nodeDab_, nodeLocks_, record, options_.lockWaitMilliseconds);
  if (told.missed > 0) {
    warnings_.push_back(nodeDab_.Name() + ": " + std::to_string(told.missed) +
                        " node(s) with user " + std::to_string(record) +
                        " online stayed locked and were not told to read him again");
  }
}

// Reports problems without mending them; an empty list means none was found. The shared lock on
// name.dat lasts to the end, so its slots and the counts made from them belong together.
std::vector<std::string> SynchronetStore::Check() {
  std::vector<std::string> lines;
  HeldRange names = LockNames(LockMode::Shared);
  userTab_.Refresh();
  // Reloads even if name.dat looks unchanged, because its identity can miss a recent change.
  LoadNames(true);
  if (const std::int64_t extra = userTab_.ByteSize() % std::int64_t(kUserRecordSize)) {
    lines.push_back(UserTabName() + ": " + std::to_string(extra) +
                    " bytes past its last whole record");
  }
  if (const std::int64_t extra = nameDat_.ByteSize() % std::int64_t(kNameSlotSize)) {
    lines.push_back(NameDatName() + ": " + std::to_string(extra) +
                    " bytes past its last whole slot");
  }
  const std::int64_t records = userTab_.FileSize();
  std::int64_t unended = 0, firstUnended = 0;
  userTab_.Seek(0);
  platform::RecordScan scan(userTab_, records);
  for (std::int64_t n = 0; n < records; ++n) {
    const std::span<const std::uint8_t> r = scan.Next();
    if (r.back() != '\n') {
      // Keeps the first bad record as a user number, counted from 1, and only counts the rest, so
      // a badly damaged file still gives one line.
      if (unended++ == 0) firstUnended = n + 1;
    }
  }
  if (unended > 0) {
    lines.push_back(UserTabName() + ": " + std::to_string(unended) +
                    " record(s) not ended by an LF, the first user " +
                    std::to_string(firstUnended));
  }
  if (std::int64_t(slots_.size()) > records) {
    lines.push_back(NameDatName() + ": names " + std::to_string(slots_.size()) + " users, " +
                    UserTabName() + " holds " + std::to_string(records));
  }
  std::int64_t hidden = 0;
  // Of the users sharing a login key only the first can be reached, so a key with three users
  // counts two as hidden. SetSlot leaves no empty list, which would count as -1 here.
  for (const auto& [key, same] : byKey_) hidden += std::int64_t(same.size()) - 1;
  if (hidden > 0) {
    lines.push_back(NameDatName() + ": " + std::to_string(hidden) +
                    " name(s) the login takes for an earlier user's");
  }
  return lines;
}

// Earlier writes were only flushed; this asks for both files to be synced, name.dat first, in the
// order in which they are written.
void SynchronetStore::Commit() {
  nameDat_.Sync();
  userTab_.Sync();
}

}  // namespace converter::synchronet
