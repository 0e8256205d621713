#include "converter/convert_user.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "formats/compiled_file.h"
#include "formats/site_tag.h"
#include "formats/user_record.h"
#include "kit/keys.h"

namespace converter {

using formats::BbsCrc;
using formats::BbsIndexEntry;
using formats::BbsNameCrc;
using formats::BbsUser;
using formats::CarriesSysopMark;
using formats::ParseSiteTag;
using formats::PbUser;
using formats::SiteTagParts;
using enum formats::UpdateAction;

namespace {

bool Renewal(std::uint8_t mode) {
  return mode == kRenewUser || mode == kRegisteredRenewUser;
}

// The manager never writes such a user; a packet that has one is damaged, and
// he would reach the BBS as a user nobody can log in as, or refresh or
// delete whichever nameless record the site has.
bool HasName(const PacketUser& user) {
  return user.Name().find_first_not_of(std::string_view(" \0", 2)) != std::string_view::npos;
}

formats::FixedPart FixedPartOf(std::span<const std::uint8_t> bytes) {
  formats::FixedPart::Bytes fixed{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), fixed.size()), fixed.begin());
  return formats::FixedPart(fixed);
}

bool Expired(ConversionContext& context, kit::PackedDate subDate) {
  return context.subDates.SortKey(subDate) < context.todayKey;
}

// What USERS.BBS is given as the subscription end: the real one, or the
// farthest the BBS reads right. Whether he has expired is judged on the real
// date, which is never before today when it is written.
std::string_view WrittenSubDate(ConversionContext& context, kit::PackedDate subDate) {
  if (context.subDateUnchecked) return kUncheckedSubDate;
  if (context.subDates.SortKey(subDate) > context.farthestKey) subDate = context.farthestSubDate;
  return context.subDates.Short(subDate);
}

void SetPassword(const ConversionContext& context, const PacketUser& user, BbsUser& bbs,
                 PbUser& pb) {
  std::string password = ModePassword(context, user.key, user.mode);
  pb.SetPassword(password);
  bbs.SetPasswordCrc(BbsCrc(password));
}

void ApplySettings(const formats::ConverterSettings& s, bool newUser, BbsUser& bbs, PbUser& pb) {
  bbs.SetAttributes1(s.Attributes1());
  bbs.SetAttributes2(s.Attributes2());
  pb.SetAttributes3(s.Attributes3());
  bbs.SetScreenLength(s.ScreenLength());
  std::array<std::uint8_t, 4> flags = s.FlagBytes();
  // New users take the four bytes as they lie, renewed ones reversed; both
  // orders are what sites have in their files.
  if (!newUser) std::reverse(flags.begin(), flags.end());
  bbs.SetFlags(flags);
  pb.SetExFlagsOn(s.ExFlagsOn());
  pb.SetExFlagsOff(s.ExFlagsOff());
  bbs.SetDateFormat(s.DateFormat());
  pb.SetLogLevel(s.LogLevel());
  bbs.SetPending(s.Pending());
  bbs.SetProtocol(s.Protocol());
  bbs.SetGroup(s.Group());
  bbs.SetLanguage(s.Language());
}

// Before the record changes: its security and subscription date as they
// were, and the user's record number.
struct Listing {
  ConversionContext& context;
  const PacketUser& user;
  std::int32_t k;
  std::uint16_t security = 0;
  std::string subDate;

  Listing(ConversionContext& c, const PacketUser& u, std::int32_t record, const BbsUser& bbs)
      : context(c), user(u), k(record) {
    if (context.list == nullptr) return;
    security = bbs.Security();
    subDate = bbs.SubDate();
  }
  void Done(ListedAction action, const BbsUser& bbs) const {
    if (context.list == nullptr) return;
    context.list->Add(
        {std::string(user.Name()), k, action, security, bbs.Security(), subDate, bbs.SubDate()});
  }
};

void Refresh(ConversionContext& context, const PacketUser& user, std::int32_t k, BbsUser& bbs) {
  const Listing listing(context, user, k, bbs);
  if (!user.homeSite) {
    bbs.SetSecurity(user.security);
    bbs.SetDeleted(false);
  }
  bbs.SetSubDate(WrittenSubDate(context, user.subDate));
  context.files.WriteBbsUser(k, bbs);
  ++context.counts.updated;
  listing.Done(ListedAction::kRefresh, bbs);
}

void Renew(ConversionContext& context, const PacketUser& user, std::int32_t k, BbsUser& bbs,
           PbUser& pb) {
  const Listing listing(context, user, k, bbs);
  if (!user.homeSite) bbs.SetSecurity(user.security);
  bbs.SetSubDate(WrittenSubDate(context, user.subDate));
  if (!user.homeSite) SetPassword(context, user, bbs, pb);
  ApplySettings(context.settings, false, bbs, pb);
  context.files.WriteBbsUser(k, bbs);
  context.files.WritePbUser(k, pb);
  ++context.counts.updated;
  listing.Done(ListedAction::kRenew, bbs);
}

// The records of a known user, read over for each: a batch need not clear
// them per user, since a read replaces every byte that is used.
struct KnownRecords {
  BbsUser bbs;
  PbUser pb;
};

void ConvertKnownUser(ConversionContext& context, const PacketUser& user, std::int32_t k,
                      KnownRecords& records) {
  BbsUser& bbs = records.bbs;
  PbUser& pb = records.pb;
  bool renewal = Renewal(user.mode);
  context.files.ReadBbsUser(k, bbs);
  // While the two files hold as many records, record k of USERSPB.BBS exists
  // whenever that of USERS.BBS does: only a renewal needs to read it.
  if (renewal || !context.files.InStep()) context.files.ReadPbUser(k, pb);
  bool expired = Expired(context, user.subDate);
  std::uint16_t basic = context.settings.BasicSecurity();
  if (expired && bbs.Security() != basic && user.mode != kRegisteredRenewUser) {
    const Listing listing(context, user, k, bbs);
    ++context.counts.demoted;
    bbs.SetSecurity(basic);
    context.files.WriteBbsUser(k, bbs);
    listing.Done(ListedAction::kDemote, bbs);
  }
  switch (user.mode) {
    case kNormalUpdate:
    case kRegisteredNormalUpdate:
      if (!expired) Refresh(context, user, k, bbs);
      break;
    case kRenewUser:
    case kRegisteredRenewUser:
      if (!expired) Renew(context, user, k, bbs, pb);
      break;
    case kDeleteUser: {
      const Listing listing(context, user, k, bbs);
      bbs.SetDeleted(true);
      context.files.WriteBbsUser(k, bbs);
      ++context.counts.deleted;
      listing.Done(ListedAction::kDelete, bbs);
      break;
    }
    default:
      break;
  }
}

void AddNewUser(ConversionContext& context, const PacketUser& user) {
  if (user.mode >= kDeleteUser || Expired(context, user.subDate)) return;
  BbsUser bbs;
  PbUser pb;
  bbs.SetName(user.Name());
  pb.SetName(user.Name());
  bbs.SetAlias(user.Name());
  SetPassword(context, user, bbs, pb);
  bbs.SetSecurity(user.security);
  bbs.SetSubDate(WrittenSubDate(context, user.subDate));
  ApplySettings(context.settings, true, bbs, pb);
  BbsIndexEntry entry;
  entry.SetNameCrc(user.nameCrc);
  entry.SetAliasCrc(user.nameCrc);
  context.files.AppendUser(bbs, pb, entry);
  ++context.counts.added;
  if (context.list != nullptr) {
    context.list->Add(
        {std::string(user.Name()), 0, ListedAction::kAdd, 0, bbs.Security(), "", bbs.SubDate()});
  }
}

void ConvertAt(ConversionContext& context, const PacketUser& user, std::int32_t k,
               KnownRecords& records) {
  if (user.mode == kDoNotUpdate) return;
  if (k > 0) {
    ConvertKnownUser(context, user, k, records);
  } else {
    AddNewUser(context, user);
  }
}

}  // namespace

std::string ModePassword(const ConversionContext& context, std::int32_t key, std::uint8_t mode) {
  return kit::ActionPassword(kit::BaseUserKey(key), context.siteKey, context.secondSiteKey, mode);
}

std::string ShortDate(kit::PackedDate d) {
  std::string text = kit::DateToText(d);
  return text.substr(0, 6) + text.substr(8);
}

const SubDateForms::Entry& SubDateForms::Find(kit::PackedDate d) {
  Entry& e = entries_[(std::uint32_t(d) * 0x9E3779B1u) >> 23];
  if (e.known && e.date == d) return e;
  std::string text = ShortDate(d);
  e.known = true;
  e.date = d;
  e.key = kit::DateSortKey(d);
  e.length = std::uint8_t(std::min(text.size(), e.text.size()));
  std::copy_n(text.begin(), e.length, e.text.begin());
  return e;
}

void PacketUser::SetName(std::string_view name) {
  // USERS.BBS keeps 35 characters; looking up a longer name than is stored
  // would add the same user again on every run.
  nameLength = std::uint8_t(std::min(name.size(), nameBytes.size()));
  std::copy_n(name.begin(), nameLength, nameBytes.begin());
}

PacketUser DecodePacketUser(ConversionContext& context, std::string_view scrambledName,
                            std::span<const std::uint8_t> fixedBytes) {
  formats::FixedPart fixed = FixedPartOf(fixedBytes);
  PacketUser user;
  user.key = fixed.DecodedKey();
  user.security = fixed.Security();
  user.subDate = fixed.SubDate();
  user.mode = fixed.Attribute();
  std::string name = kit::UnscrambleText(scrambledName);
  if (CarriesSysopMark(user.key)) {
    SiteTagParts tag = ParseSiteTag(name);
    name = std::move(tag.userName);
    user.homeSite = tag.wellFormedSite >= 0 && tag.wellFormedSite == context.settings.SiteNumber();
  }
  user.SetName(name);
  user.nameCrc = BbsNameCrc(user.Name());
  return user;
}

void ConvertUser(ConversionContext& context, const PacketUser& user) {
  if (user.mode == kDoNotUpdate) return;
  if (!HasName(user)) {
    ++context.counts.nameless;
    return;
  }
  KnownRecords records;
  ConvertAt(context, user, context.index.FindCrc(user.nameCrc), records);
}

void ConvertUser(ConversionContext& context, std::string_view scrambledName,
                 std::span<const std::uint8_t> fixedPart) {
  ConvertUser(context, DecodePacketUser(context, scrambledName, fixedPart));
}

void ConvertUsers(ConversionContext& context, const std::vector<PacketUser>& users) {
  if (!context.files.InStep()) {
    for (const PacketUser& user : users) ConvertUser(context, user);
    return;
  }
  struct Work {
    std::int32_t k;
    std::size_t at;
  };
  std::vector<Work> work;
  work.reserve(users.size());
  for (std::size_t i = 0; i < users.size(); ++i) {
    if (users[i].mode == kDoNotUpdate) continue;
    if (!HasName(users[i])) {
      ++context.counts.nameless;
      continue;
    }
    std::int32_t k = context.index.FindCrc(users[i].nameCrc);
    work.push_back({k > 0 ? k : std::numeric_limits<std::int32_t>::max(), i});
  }
  std::stable_sort(work.begin(), work.end(),
                   [](const Work& a, const Work& b) { return a.k < b.k; });
  std::vector<std::int32_t> bbsRecords, pbRecords;
  for (const Work& w : work) {
    if (w.k == std::numeric_limits<std::int32_t>::max()) break;
    bbsRecords.push_back(w.k);
    if (Renewal(users[w.at].mode)) pbRecords.push_back(w.k);
  }
  context.files.Expect(std::move(bbsRecords), std::move(pbRecords));
  KnownRecords records;
  for (std::size_t i = 0; i < work.size(); ++i) {
    // The users lie in packet order, so each is a miss of the cache unless
    // asked for ahead.
    if (i + 8 < work.size()) __builtin_prefetch(&users[work[i + 8].at]);
    std::int32_t k = work[i].k == std::numeric_limits<std::int32_t>::max() ? -1 : work[i].k;
    ConvertAt(context, users[work[i].at], k, records);
  }
}

}  // namespace converter
