/*
 * Checks how packets about users change a site's five files, from the mode, the subscription end,
 * the settings and today's date. Site writes the files into a temporary directory, opens them and
 * loads the name index; a test then converts packets through Convert or ConvertAll and reads the
 * files back as raw records. Reading closes the files, so further conversions need Reopen first.
 * The two routes, one packet at a time and a whole batch, must leave the same bytes and counts.
 * Parameterised tests cover the modes for known and unknown users, and the rest pin single rules
 * such as operators, nameless users and capped dates.
 */
#include "converter/convert_user.h"

#include <gtest/gtest.h>

#include "kit/keys.h"
#include "kit/site_keys.h"
#include "platform/io_error.h"
#include "site_fixture.h"

namespace converter::testing {

using formats::BbsCrc;
using formats::BbsIndexEntry;
using formats::BbsUser;
using formats::kBbsUserSize;
using formats::kPbUserSize;
using formats::PbUser;

namespace {

// The two site keys differ so that a password shows which of them went into it. Where a password
// is written, modes 1 and 3 take this one and modes 2 and 4 take kSecondKey.
constexpr std::int32_t kSiteKey = 777001;
constexpr std::int32_t kSecondKey = -424242;
// Today is handed to the conversion as a value, so results do not depend on the clock. A packet
// ending on kToday still runs; one ending on kYesterday has run out.
const kit::PackedDate kToday = kit::TextToDate("06-15-2026");
const kit::PackedDate kYesterday = kit::TextToDate("06-14-2026");
const kit::PackedDate kNextYear = kit::TextToDate("06-15-2027");

// A site with its five files open and its index loaded, converting users as
// the run does.
class Site {
 public:
  explicit Site(const std::vector<SiteUser>& users, formats::ConverterSettings s = TestSettings())
      : settings_(s) {
    StartKit();
    WriteProBoardFiles(dir_.path(), users);
    Open();
  }
  ~Site() { files_.Close(); }

  // Each call builds a new context over the same index, files and counts, so counts add up over
  // several calls. A user added by one call is not found by the next one, because the index still
  // holds what Open loaded.
  void Convert(const TvoUser& user, kit::PackedDate today = kToday) {
    ConversionContext context{settings_, kSiteKey, kSecondKey, today, index_, files_, counts_};
    formats::FixedPart::Bytes fixed = FixedBytes(user);
    ConvertUser(context, kit::ScrambleText(user.name), fixed);
  }
  // Decodes every packet first and then hands over the whole batch, so ConvertUsers is free to
  // choose the order in which it visits records. Tests compare this route with repeated calls of
  // Convert.
  void ConvertAll(const std::vector<TvoUser>& users) {
    ConversionContext context{settings_, kSiteKey, kSecondKey, kToday, index_, files_, counts_};
    std::vector<PacketUser> decoded;
    for (const TvoUser& user : users) {
      formats::FixedPart::Bytes fixed = FixedBytes(user);
      decoded.push_back(DecodePacketUser(context, kit::ScrambleText(user.name), fixed));
    }
    ConvertUsers(context, decoded);
  }
  // Closes the files before giving out the directory, so a test can read or replace them on disk.
  // The reference points into dir_ and is good as long as this Site lives.
  const fs::path& Closed() { return (files_.Close(), dir_.path()); }
  // Starts again on the same directory as a second run would: a new UserFiles, and the index
  // loaded from the files as they now stand, users added earlier included. The counts are not
  // reset and go on from the earlier run.
  void Reopen() {
    files_ = UserFiles();
    Open();
  }

  // The comma operator closes the files before they are read, here and in the next two readers.
  // Calling several of them in a row is fine, but Convert after any of them needs Reopen.
  std::vector<BbsUser> Bbs() { return (files_.Close(), ReadBbsUsers(dir_.path())); }
  std::vector<PbUser> Pb() { return (files_.Close(), ReadPbUsers(dir_.path())); }
  std::vector<BbsIndexEntry> Index() { return (files_.Close(), ReadIndex(dir_.path())); }
  const ConversionCounts& counts() const { return counts_; }
  const fs::path& path() const { return dir_.path(); }

 private:
  // ASSERT_TRUE returns from the function it stands in and so needs one that returns void, which a
  // constructor is not. If opening fails, the index is not loaded and the test is marked failed,
  // yet the caller carries on.
  void Open() {
    ASSERT_TRUE(files_.Open(dir_.path().string(), dir_ / "PBTAVO.JNL"));
    index_.Load(files_.Index());
  }
  // Members are destroyed in reverse order, so files_ goes before the directory it has open; the
  // destructor has closed it by then anyway.
  TempDir dir_;
  formats::ConverterSettings settings_;
  UserFiles files_;
  NameIndex index_;
  ConversionCounts counts_;
};

// The password expected for a user key at a site key. Both terms become unsigned before they are
// added, so the sum wraps modulo 2^32 instead of overflowing a signed type: kSecondKey, -424242,
// enters as 4294543054.
std::string Password(std::int32_t key, std::int32_t siteKey) {
  return kit::DerivePassword(std::uint32_t(kit::BaseUserKey(key)) + std::uint32_t(siteKey));
}

void ExpectCounts(const ConversionCounts& c, int added, int updated, int demoted, int deleted) {
  EXPECT_EQ(c.added, added);
  EXPECT_EQ(c.updated, updated);
  EXPECT_EQ(c.demoted, demoted);
  EXPECT_EQ(c.deleted, deleted);
}

// Every mode against a known user (security 50 at the site, "Deleted" set,
// password OLDPASS) whose subscription runs on or ran out.
struct KnownCase {
  std::uint8_t mode;
  bool expired;
  int updated, demoted, deleted;
  std::uint16_t security;  // at the site afterwards
  bool subDateRefreshed;
  std::string password;  // empty: OLDPASS kept
  bool deletedBit;
};

// "Mode3Expired", "Mode1Running": the mode and whether the subscription ran out.
std::string ModeCaseName(int mode, bool expired) {
  return "Mode" + std::to_string(mode) + (expired ? "Expired" : "Running");
}

// GoogleTest finds this overload through the argument's namespace and prints the case by its mode
// name instead of dumping the struct.
void PrintTo(const KnownCase& c, std::ostream* out) {
  *out << ModeCaseName(c.mode, c.expired);
}

class KnownUserModes : public ::testing::TestWithParam<KnownCase> {};

// The packet spells the name in capitals and the record in small letters, so the match must ignore
// case and the stored spelling must survive. The known user is the second record; the first is
// compared byte for byte to show that a neighbour is left alone.
TEST_P(KnownUserModes, ChangeTheSiteRecordAsTheModeSays) {
  const KnownCase& c = GetParam();
  Site site({MakeSiteUser("Other User", 9), MakeSiteUser("john smith", 50)});
  TvoUser user{"JOHN SMITH", 1234567, 20, c.expired ? kYesterday : kToday, c.mode};
  site.Convert(user);

  ExpectCounts(site.counts(), 0, c.updated, c.demoted, c.deleted);
  std::vector<BbsUser> bbs = site.Bbs();
  std::vector<PbUser> pb = site.Pb();
  ASSERT_EQ(bbs.size(), 2u);
  EXPECT_EQ(bbs[1].Security(), c.security);
  EXPECT_EQ(bbs[1].SubDate(), c.subDateRefreshed ? "06-15-26" : "01-01-20");
  std::string password = c.password.empty() ? "OLDPASS" : c.password;
  EXPECT_EQ(pb[1].Password(), password);
  // The password lies in USERSPB.BBS and its checksum in USERS.BBS. Both must change together or
  // not at all, so each case checks the pair.
  EXPECT_EQ(bbs[1].PasswordCrc(), BbsCrc(password));
  EXPECT_EQ(bbs[1].Deleted(), c.deletedBit);
  EXPECT_EQ(bbs[1].Name(), "john smith");
  EXPECT_EQ(bbs[0].bytes, MakeSiteUser("Other User", 9).bbs.bytes);
}

// Expected passwords after a renewal: mode 3 derives from the first site key, mode 4 from the
// second. Modes 1 and 2 refresh a known user without touching his password.
const std::string kRenewPassword = Password(1234567, kSiteKey);
const std::string kRegisteredPassword = Password(1234567, kSecondKey);

// While the subscription runs, modes 1 to 4 take the packet's security 20 and its date, and modes
// 3 and 4 a new password too. Once it has run out, the user drops to security 5 and keeps his old
// date, except in modes 0 and 4, which change nothing. Mode 5 sets "Deleted" and counts it even
// where the bit was set before; if expired it demotes as well, so one packet raises two counts.
// Modes 6 and 255 still demote.
INSTANTIATE_TEST_SUITE_P(
    Modes, KnownUserModes,
    ::testing::Values(
        // mode, expired, updated, demoted, deleted, security, refreshed, password, deleted bit
        KnownCase{0, false, 0, 0, 0, 50, false, "", true},
        KnownCase{0, true, 0, 0, 0, 50, false, "", true},
        KnownCase{1, false, 1, 0, 0, 20, true, "", false},
        KnownCase{1, true, 0, 1, 0, 5, false, "", true},
        KnownCase{2, false, 1, 0, 0, 20, true, "", false},
        KnownCase{2, true, 0, 1, 0, 5, false, "", true},
        // Renewal imposes the settings, whose Attributes1 has no "Deleted".
        KnownCase{3, false, 1, 0, 0, 20, true, kRenewPassword, false},
        KnownCase{3, true, 0, 1, 0, 5, false, "", true},
        KnownCase{4, false, 1, 0, 0, 20, true, kRegisteredPassword, false},
        KnownCase{4, true, 0, 0, 0, 50, false, "", true},
        KnownCase{5, false, 0, 0, 1, 50, false, "", true},
        KnownCase{5, true, 0, 1, 1, 5, false, "", true},
        KnownCase{6, false, 0, 0, 0, 50, false, "", true},
        KnownCase{6, true, 0, 1, 0, 5, false, "", true},
        KnownCase{255, true, 0, 1, 0, 5, false, "", true}),
    [](const ::testing::TestParamInfo<KnownCase>& test) {
      // GoogleTest wants parameter names that are unique and made of letters, digits and
      // underscores; mode plus state gives both.
      return ModeCaseName(test.param.mode, test.param.expired);
    });

struct UnknownCase {
  std::uint8_t mode;
  bool expired;
  bool added;
};

void PrintTo(const UnknownCase& c, std::ostream* out) {
  *out << ModeCaseName(c.mode, c.expired);
}

class UnknownUserModes : public ::testing::TestWithParam<UnknownCase> {};

// A stranger is added by modes 1 to 4 while his subscription runs, and by none of the listed cases
// once it has run out. The user files and the index must grow together, since an index entry finds
// its record by position.
TEST_P(UnknownUserModes, AddOnlyWhatShouldArrive) {
  const UnknownCase& c = GetParam();
  Site site({MakeSiteUser("Other User", 9)});
  site.Convert({"New Person", 1234567, 20, c.expired ? kYesterday : kToday, c.mode});
  ExpectCounts(site.counts(), c.added ? 1 : 0, 0, 0, 0);
  EXPECT_EQ(site.Bbs().size(), c.added ? 2u : 1u);
  EXPECT_EQ(site.Pb().size(), c.added ? 2u : 1u);
  EXPECT_EQ(site.Index().size(), c.added ? 2u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Modes, UnknownUserModes,
                         ::testing::Values(UnknownCase{0, false, false},
                                           UnknownCase{1, false, true}, UnknownCase{1, true, false},
                                           UnknownCase{2, false, true}, UnknownCase{3, false, true},
                                           UnknownCase{3, true, false}, UnknownCase{4, false, true},
                                           UnknownCase{4, true, false},
                                           UnknownCase{5, false, false},
                                           UnknownCase{6, false, false}),
                         [](const ::testing::TestParamInfo<UnknownCase>& test) {
                           return ModeCaseName(test.param.mode, test.param.expired);
                         });

TEST(ConvertUser, NewUserGetsNamePasswordSettingsAndIndexEntry) {
  kit::SiteKeys keys;
  // Site 12 has its keys at position 11, as the arrays count from 0. The expected password comes
  // from the kit's own SitePassword here, which checks the conversion by another way than the
  // Password helper above. Both keys are equal, so either choice gives the same result.
  keys.first[11] = keys.second[11] = kSiteKey;
  keys.present[11] = true;
  Site site({MakeSiteUser("Other User", 9)});
  site.Convert({"Jane Doe", 1765432, 33, kNextYear, 1});

  std::vector<BbsUser> bbs = site.Bbs();
  std::vector<PbUser> pb = site.Pb();
  ASSERT_EQ(bbs.size(), 2u);
  const BbsUser& b = bbs[1];
  const PbUser& p = pb[1];
  std::string password = kit::SitePassword(keys, 1765432, 12);
  EXPECT_EQ(p.Password(), password);
  EXPECT_EQ(b.PasswordCrc(), BbsCrc(password));
  EXPECT_EQ(b.Name(), "Jane Doe");
  EXPECT_EQ(b.Alias(), "Jane Doe");
  EXPECT_EQ(p.Name(), "Jane Doe");
  // Security and subscription end come from the packet; the attributes, screen length, group,
  // flags and similar fields come from TestSettings.
  EXPECT_EQ(b.Security(), 33);
  EXPECT_EQ(b.SubDate(), "06-15-27");
  EXPECT_EQ(b.Attributes1(), 0x0C);
  EXPECT_EQ(b.Attributes2(), 0x21);
  EXPECT_EQ(p.Attributes3(), 0x80);
  EXPECT_EQ(b.ScreenLength(), 24);
  EXPECT_EQ(b.Group(), 7);
  EXPECT_EQ(b.Pending(), -3);
  EXPECT_EQ(p.LogLevel(), 2);
  EXPECT_EQ(p.ExFlagsOn(), 0x12345678u);
  EXPECT_EQ(p.ExFlagsOff(), 0x9ABCDEF0u);
  EXPECT_EQ(b.DateFormat(), 2);
  EXPECT_EQ(b.Language(), 3);
  EXPECT_EQ(b.Protocol(), 'Z');
  EXPECT_EQ(b.Flags(), (std::array<std::uint8_t, 4>{0x11, 0x22, 0x33, 0x44}));

  // Every byte that is not named stays zero in a record we create.
  BbsUser expected;
  expected.SetName("Jane Doe");
  expected.SetAlias("Jane Doe");
  expected.SetPasswordCrc(BbsCrc(password));
  expected.SetSecurity(33);
  expected.SetSubDate("06-15-27");
  expected.SetAttributes1(0x0C);
  expected.SetAttributes2(0x21);
  expected.SetScreenLength(24);
  expected.SetGroup(7);
  expected.SetPending(-3);
  expected.SetDateFormat(2);
  expected.SetLanguage(3);
  expected.SetProtocol('Z');
  expected.SetFlags({0x11, 0x22, 0x33, 0x44});
  expected.SetXIrecord(1);  // the second record, counted from 0
  EXPECT_EQ(b.bytes, expected.bytes);

  std::vector<BbsIndexEntry> index = site.Index();
  ASSERT_EQ(index.size(), 2u);
  // The record keeps the name as it was spelled, while the index holds the checksum of its
  // capitals. That is what lets a later packet find the user whatever its case.
  EXPECT_EQ(index[1].NameCrc(), BbsCrc("JANE DOE"));
  EXPECT_EQ(index[1].AliasCrc(), BbsCrc("JANE DOE"));
  std::vector<std::uint8_t> xi = ReadBytes(site.path() / "USERSXI.BBS");
  std::vector<std::uint8_t> lastRead = ReadBytes(site.path() / "LASTREAD.BBS");
  // Two users at 200 bytes each in USERSXI.BBS and 400 bytes each in LASTREAD.BBS. The new user's
  // half of each file must be there and be all zero, to keep these files in step with USERS.BBS.
  ASSERT_EQ(xi.size(), 400u);
  ASSERT_EQ(lastRead.size(), 800u);
  EXPECT_EQ(std::vector<std::uint8_t>(xi.begin() + 200, xi.end()), std::vector<std::uint8_t>(200));
  EXPECT_EQ(std::vector<std::uint8_t>(lastRead.begin() + 400, lastRead.end()),
            std::vector<std::uint8_t>(400));
  ExpectCounts(site.counts(), 1, 0, 0, 0);
}

// All three users share one key, so a difference between their passwords can come from the site
// key alone. The site starts empty, and the records therefore lie in the order of the calls: modes
// 2, 4, 3.
TEST(ConvertUser, RegisteredModesTakeTheSecondSiteKey) {
  Site site({});
  site.Convert({"Mode Two", 1111111, 20, kNextYear, 2});
  site.Convert({"Mode Four", 1111111, 20, kNextYear, 4});
  site.Convert({"Mode Three", 1111111, 20, kNextYear, 3});
  std::vector<PbUser> pb = site.Pb();
  ASSERT_EQ(pb.size(), 3u);
  EXPECT_EQ(pb[0].Password(), Password(1111111, kSecondKey));
  EXPECT_EQ(pb[1].Password(), Password(1111111, kSecondKey));
  EXPECT_EQ(pb[2].Password(), Password(1111111, kSiteKey));
  EXPECT_NE(pb[0].Password(), pb[2].Password());
}

TEST(ConvertUser, FlagBytesLieAsTheyAreForNewAndReversedForRenewed) {
  formats::ConverterSettings s = TestSettings();
  // Clears the fixture's flags first, so that a single set bit remains. Its place shows the byte
  // order: 00 00 00 01 is copied as it is into a new record and turned into 01 00 00 00 in a
  // renewed one. Merging the two ways of writing flags would break one of them.
  s.SetFlagBytes({0, 0, 0, 0});
  s.SetFlag(0, true);  // flag A alone: bytes 90..93 = 00 00 00 01
  ASSERT_EQ(s.FlagBytes(), (std::array<std::uint8_t, 4>{0, 0, 0, 1}));
  Site site({MakeSiteUser("Known", 50)}, s);
  site.Convert({"Known", 1234567, 20, kNextYear, 3});
  site.Convert({"Newcomer", 1234567, 20, kNextYear, 3});
  std::vector<BbsUser> bbs = site.Bbs();
  ASSERT_EQ(bbs.size(), 2u);
  EXPECT_EQ(bbs[0].Flags(), (std::array<std::uint8_t, 4>{1, 0, 0, 0}));
  EXPECT_EQ(bbs[1].Flags(), (std::array<std::uint8_t, 4>{0, 0, 0, 1}));
}

TEST(ConvertUser, RenewedUsersDeletedBitFollowsTheSettings) {
  for (std::uint8_t attributes : {std::uint8_t(0x00), std::uint8_t(0x01), std::uint8_t(0x8F)}) {
    formats::ConverterSettings s = TestSettings();
    s.SetAttributes1(attributes);
    SiteUser known = MakeSiteUser("Known", 50);
    // The known record starts with the opposite "Deleted" bit, so renewal has to change it in both
    // directions: settings 0x00 meet a record of 0x01, settings 0x8F one of 0x8E. A renewal that
    // merely cleared the bit would fail on the last two values.
    known.bbs.SetAttributes1(attributes ^ 0x01);
    Site site({known}, s);
    site.Convert({"Known", 1234567, 20, kNextYear, 4});
    site.Convert({"Fresh", 1234567, 20, kNextYear, 4});
    std::vector<BbsUser> bbs = site.Bbs();
    ASSERT_EQ(bbs.size(), 2u);
    EXPECT_EQ(bbs[0].Attributes1(), attributes);
    EXPECT_EQ(bbs[1].Attributes1(), attributes);
  }
}

// A renewal touches the most fields of a known record, so it is the hardest test of leaving the
// others alone. Bytes in the listed ranges may change and are not compared; each other byte must
// come back as it was.
TEST(ConvertUser, RewritingKeepsEveryUnnamedByte) {
  SiteUser before = MakeSiteUser("Known", 50);
  Site site({before});
  site.Convert({"KNOWN", 1234567, 20, kNextYear, 3});
  BbsUser after = site.Bbs()[0];
  PbUser pbAfter = site.Pb()[0];
  for (std::size_t i = 0; i < kBbsUserSize; ++i) {
    // Each range leaves out its upper end, so 383 to 387 means four bytes. The extension record
    // number at 962 to 965 is not listed and so must survive the rewrite.
    bool named = (i >= 383 && i < 387) || (i >= 434 && i < 440) || (i >= 444 && i < 448) ||
                 (i >= 450 && i < 452) || (i >= 482 && i < 484) || (i >= 485 && i < 487) ||
                 (i >= 905 && i < 914) || i == 915 || i == 916 || i == 957;
    if (!named) {
      EXPECT_EQ(after.bytes[i], before.bbs.bytes[i]) << "USERS.BBS offset " << i;
    }
  }
  for (std::size_t i = 0; i < kPbUserSize; ++i) {
    bool named = (i >= 104 && i < 120) || (i >= 135 && i < 137) || (i >= 164 && i < 173);
    if (!named) {
      EXPECT_EQ(pbAfter.bytes[i], before.pb.bytes[i]) << "USERSPB.BBS offset " << i;
    }
  }
}

TEST(ConvertUser, SubscriptionEndingTodayIsNotExpiredAndNoDateIs) {
  Site site({MakeSiteUser("A", 50), MakeSiteUser("B", 50), MakeSiteUser("C", 50)});
  site.Convert({"A", 1234567, 20, kToday, 1});
  site.Convert({"B", 1234567, 20, kYesterday, 1});
  // A date of 0 means no subscription end and counts as expired, not as unlimited. With B, who
  // ended yesterday, that makes two demotions; A, ending today, is refreshed.
  site.Convert({"C", 1234567, 20, 0, 1});
  ExpectCounts(site.counts(), 0, 1, 2, 0);
  std::vector<BbsUser> bbs = site.Bbs();
  EXPECT_EQ(bbs[0].Security(), 20);
  EXPECT_EQ(bbs[1].Security(), 5);
  EXPECT_EQ(bbs[2].Security(), 5);
}

// A user already at the basic security of 5 has nothing to lose: his record stays byte for byte
// the same and no count moves. Without this rule each run would report the same expired users as
// demoted again.
TEST(ConvertUser, DemotionIsCountedOnceAtBasicSecurity) {
  Site site({MakeSiteUser("Basic", 5)});
  site.Convert({"Basic", 1234567, 20, kYesterday, 1});
  site.Convert({"Basic", 1234567, 20, kYesterday, 3});
  ExpectCounts(site.counts(), 0, 0, 0, 0);
  EXPECT_EQ(site.Bbs()[0].bytes, MakeSiteUser("Basic", 5).bbs.bytes);
}

// The operator of site 12 with key 2000345: at home only his subscription
// date moves; elsewhere he is an ordinary user of key 1000345.
TEST(ConvertUser, SiteOperatorAtHomeAndElsewhere) {
  for (int siteNumber : {12, 13}) {
    SCOPED_TRACE(siteNumber);
    bool home = siteNumber == 12;
    Site site({MakeSiteUser("Sam Sysop", 50)}, TestSettings(siteNumber));
    // The tag %12% names the operator's own site, and the name is looked up without it at both
    // sites. At home both packets count as updates but leave security 50 and the old password; at
    // site 13 security becomes 99 and the renewal derives a password from key 1000345.
    site.Convert({"Sam Sysop%12%", 2000345, 99, kNextYear, 1});
    site.Convert({"Sam Sysop%12%", 2000345, 99, kNextYear, 3});
    ExpectCounts(site.counts(), 0, 2, 0, 0);
    BbsUser bbs = site.Bbs()[0];
    PbUser pb = site.Pb()[0];
    EXPECT_EQ(bbs.Security(), home ? 50 : 99);
    EXPECT_EQ(bbs.SubDate(), "06-15-27");
    std::string password = home ? "OLDPASS" : Password(1000345, kSiteKey);
    EXPECT_EQ(pb.Password(), password);
    EXPECT_EQ(bbs.PasswordCrc(), BbsCrc(password));
    EXPECT_EQ(bbs.Attributes1(), 0x0C);  // the settings, at home as well
  }
}

// An ordinary refresh clears "Deleted", but the operator's refresh at home moves his date alone.
// The bit changes for him when a renewal imposes the settings, as the test above shows.
TEST(ConvertUser, SiteOperatorRefreshAtHomeKeepsDeletedBit) {
  Site site({MakeSiteUser("Sam Sysop", 50)});
  site.Convert({"Sam Sysop%12%", 2000345, 99, kNextYear, 1});
  BbsUser bbs = site.Bbs()[0];
  EXPECT_TRUE(bbs.Deleted());
  EXPECT_EQ(bbs.Security(), 50);
}

// The protection at home covers a record that already exists. With none to protect, the operator
// is added like anyone else, with the packet's security 99 and a password from key 1000345.
TEST(ConvertUser, NewSiteOperatorIsAddedWithoutHisTag) {
  Site site({});
  site.Convert({"Sam Sysop%12%", 2000345, 99, kNextYear, 1});
  BbsUser bbs = site.Bbs()[0];
  EXPECT_EQ(bbs.Name(), "Sam Sysop");
  EXPECT_EQ(bbs.Security(), 99);
  EXPECT_EQ(site.Pb()[0].Password(), Password(1000345, kSiteKey));
  EXPECT_EQ(site.Index()[0].NameCrc(), BbsCrc("SAM SYSOP"));
}

// The key decides whether a tag is read as one: 2000345 marks an operator, 1000345 does not, and
// then %12% stays in the name.
TEST(ConvertUser, ATagWithoutTheOperatorMarkIsPartOfTheName) {
  Site site({});
  site.Convert({"Odd%12%", 1000345, 20, kNextYear, 1});
  EXPECT_EQ(site.Bbs()[0].Name(), "Odd%12%");
}

TEST(ConvertUser, NamesAreFoundWhateverTheirCase) {
  Site site({MakeSiteUser("mIxEd CaSe", 50)});
  site.Convert({"MIXED case", 1234567, 20, kNextYear, 1});
  ExpectCounts(site.counts(), 0, 1, 0, 0);
}

// Users added during a run do not enter the loaded index, so the second packet finds nobody and
// adds another record. A batch must do the same.
TEST(ConvertUser, ANameTwiceInTheDatabaseIsAddedTwice) {
  Site site({});
  site.Convert({"Twin", 1234567, 20, kNextYear, 1});
  site.Convert({"Twin", 1234567, 20, kNextYear, 1});
  ExpectCounts(site.counts(), 2, 0, 0, 0);
}

TEST(ConvertUser, NamesLongerThanTheRecordAreStoredAndIndexedCut) {
  Site site({});
  std::string longName(40, 'Q');
  site.Convert({longName, 1234567, 20, kNextYear, 1});
  EXPECT_EQ(site.Bbs()[0].Name(), std::string(35, 'Q'));
  EXPECT_EQ(site.Pb()[0].Name(), std::string(35, 'Q'));
  // The checksum has to be that of the 35 characters stored, not of all 40 in the packet, or the
  // entry would not fit its own record.
  EXPECT_EQ(site.Index()[0].NameCrc(), BbsCrc(std::string(35, 'Q')));
}

// One user, and behind him an index entry for "GHOST" whose record does not
// exist in USERS.BBS.
void WriteSiteWithGhostEntry(const TempDir& dir) {
  WriteProBoardFiles(dir.path(), {MakeSiteUser("First", 50)});
  BbsIndexEntry ghost;
  ghost.SetNameCrc(BbsCrc("GHOST"));
  std::vector<std::uint8_t> index = ReadBytes(dir.path() / "USERSIDX.BBS");
  // USERS.BBS has one record and the index now has two entries, so a match on the second leads to
  // record 1, counted from 0, which does not exist.
  index.insert(index.end(), ghost.bytes.begin(), ghost.bytes.end());
  WriteBytes(dir.path() / "USERSIDX.BBS", index);
}

TEST(ConvertUser, IndexEntryBeyondUsersBbsIsARunTimeErrorWithoutWrites) {
  StartKit();
  TempDir dir;
  WriteSiteWithGhostEntry(dir);
  std::vector<std::vector<std::uint8_t>> before = ProBoardFileBytes(dir.path());

  formats::ConverterSettings s = TestSettings();
  UserFiles files;
  ASSERT_TRUE(files.Open(dir.path().string(), dir / "PBTAVO.JNL"));
  NameIndex names;
  names.Load(files.Index());
  ConversionCounts counts;
  ConversionContext context{s, kSiteKey, kSecondKey, kToday, names, files, counts};
  // Mode 5 with an expired date would both demote and delete, so any write made before the record
  // is read would show in the byte comparison below.
  formats::FixedPart::Bytes fixed = FixedBytes({"Ghost", 1234567, 20, kYesterday, 5});
  try {
    ConvertUser(context, kit::ScrambleText("Ghost"), fixed);
    FAIL() << "no run-time error";
  } catch (const platform::IoError& e) {
    EXPECT_EQ(e.Code(), 100);
  }
  files.Close();
  EXPECT_EQ(ProBoardFileBytes(dir.path()), before);
}

TEST(ConvertUser, DeleteSetsOnlyTheDeletedBit) {
  SiteUser known = MakeSiteUser("Leaving", 50);
  // The fixture's records have "Deleted" set already, so this one is given 0x40 without it;
  // deleting must yield 0x41. The packet's security 20 and date are ignored, and the USERSPB.BBS
  // record stays as it was.
  known.bbs.SetAttributes1(0x40);
  Site site({known});
  site.Convert({"Leaving", 1234567, 20, kNextYear, 5});
  ExpectCounts(site.counts(), 0, 0, 0, 1);
  BbsUser expected = known.bbs;
  expected.SetAttributes1(0x41);
  EXPECT_EQ(site.Bbs()[0].bytes, expected.bytes);
  EXPECT_EQ(site.Pb()[0].bytes, known.pb.bytes);
}

// Converting in record order must leave the files byte for byte as
// converting one user after the other, users of one record and duplicate
// names included.
TEST(ConvertUsers, EndsExactlyAsOneByOne) {
  std::vector<SiteUser> site;
  site.reserve(150);
  for (int i = 0; i < 150; ++i) site.push_back(MakeSiteUser("Caller " + std::to_string(i), 40));
  std::vector<TvoUser> users;
  // Fifty packets run from record 149 down to 2, so a batch that works in record order has to turn
  // them round. The modes go from 0 to 6; the expired ones fall on mode 0, which does nothing.
  for (int i = 149; i >= 0; i -= 3) {
    users.push_back({"CALLER " + std::to_string(i), 1000000 + i, std::uint16_t(i),
                     i % 7 == 0 ? kYesterday : kNextYear, std::uint8_t(i % 7)});
  }
  // Three packets for one record must keep their own order: refresh to 77, delete, then renew to
  // 79, which clears "Deleted" again. With the last two swapped the user would end up deleted.
  users.push_back({"Caller 10", 1111111, 77, kNextYear, 1});
  users.push_back({"Caller 10", 1111111, 78, kNextYear, 5});
  users.push_back({"Caller 10", 1111111, 79, kNextYear, 3});
  // Neither of these finds the other in the index, so both are appended, and their order in the
  // files must match the packets' order too.
  users.push_back({"Fresh One", 1222222, 20, kNextYear, 1});
  users.push_back({"Fresh One", 1222222, 20, kNextYear, 4});
  users.push_back({"Caller 3", 1333333, 20, kYesterday, 4});

  Site oneByOne(site);
  for (const TvoUser& u : users) oneByOne.Convert(u);
  Site together(site);
  together.ConvertAll(users);

  EXPECT_EQ(ProBoardFileBytes(together.Closed()), ProBoardFileBytes(oneByOne.Closed()));
  const ConversionCounts& a = oneByOne.counts();
  ExpectCounts(together.counts(), a.added, a.updated, a.demoted, a.deleted);
  // Guards against an empty success: two routes that both did nothing would also agree.
  EXPECT_GT(a.added, 0);
  EXPECT_GT(a.updated, 0);
}

// A USERSPB.BBS shorter than USERS.BBS: a refresh still reads both records
// and stops at the missing one.
TEST(ConvertUsers, FilesOutOfStepStopAtTheMissingRecord) {
  Site site({MakeSiteUser("First", 50), MakeSiteUser("Second", 50)});
  const fs::path& dir = site.Closed();
  std::vector<std::uint8_t> pb = ReadBytes(dir / "USERSPB.BBS");
  // Keeps just the first record of USERSPB.BBS, while USERS.BBS still has two.
  WriteBytes(dir / "USERSPB.BBS", {pb.begin(), pb.begin() + kPbUserSize});
  Site shorter({});
  for (const char* name :
       {"USERS.BBS", "USERSPB.BBS", "USERSIDX.BBS", "USERSXI.BBS", "LASTREAD.BBS"}) {
    // Replaces the files of an empty site while they are closed; the Reopen that follows loads the
    // index that belongs to them.
    WriteBytes(shorter.Closed() / name, ReadBytes(dir / name));
  }
  shorter.Reopen();
  try {
    shorter.ConvertAll(
        {{"First", 1234567, 20, kNextYear, 1}, {"Second", 1234567, 20, kNextYear, 1}});
    FAIL() << "no run-time error";
  } catch (const platform::IoError& e) {
    EXPECT_EQ(e.Code(), 100);
  }
  std::vector<BbsUser> bbs = shorter.Bbs();
  // Work done before the failure stays: First has been refreshed to 20. Second still has 50, so
  // his USERS.BBS record was not written ahead of the read that failed.
  EXPECT_EQ(bbs[0].Security(), 20);
  EXPECT_EQ(bbs[1].Security(), 50);
}

// An index entry beyond USERS.BBS must not land on a user this run added
// there.
TEST(ConvertUser, IndexEntryBeyondTheFilesNeverReachesAUserAddedThisRun) {
  StartKit();
  TempDir dir;
  WriteSiteWithGhostEntry(dir);

  formats::ConverterSettings s = TestSettings();
  UserFiles files;
  ASSERT_TRUE(files.Open(dir.path().string(), dir / "PBTAVO.JNL"));
  NameIndex names;
  names.Load(files.Index());
  ConversionCounts counts;
  ConversionContext context{s, kSiteKey, kSecondKey, kToday, names, files, counts};
  formats::FixedPart::Bytes newcomer = FixedBytes({"Newcomer", 1234567, 20, kNextYear, 1});
  // Newcomer is appended as record 1, the very place the ghost's entry points to. The entry must
  // be judged by the records the site had before the run; against the grown file it would pass,
  // and Ghost's renewal would give Newcomer security 99.
  ConvertUser(context, kit::ScrambleText("Newcomer"), newcomer);
  formats::FixedPart::Bytes fixed = FixedBytes({"Ghost", 1234567, 99, kNextYear, 3});
  EXPECT_THROW(ConvertUser(context, kit::ScrambleText("Ghost"), fixed), platform::IoError);
  files.Close();
  std::vector<BbsUser> bbs = ReadBbsUsers(dir.path());
  ASSERT_EQ(bbs.size(), 2u);
  EXPECT_EQ(bbs[1].Name(), "Newcomer");
  EXPECT_EQ(bbs[1].Security(), 20);
}

// A packet without a name adds nobody, and never reaches the site's own
// nameless record either; one by one or in a batch, every mode but 0 is
// counted as left out.
TEST(ConvertUser, UsersWithoutANameAreLeftOutAndCounted) {
  const std::string nul(1, '\0');
  struct Case {
    std::string name;
    std::int32_t key;
  } cases[] = {
      {"", 1234567},
      {"   ", 1234567},
      {std::string(35, '\0'), 1234567},
      {" " + nul + " " + nul, 1234567},
      {"%12%", 2000345},  // an operator's tag and nothing else
      {" " + nul + "%7%", 2000345},
  };
  // The second record has an empty name, which a packet with an empty name could match in the
  // index. Comparing the files shows that it is not changed either.
  const std::vector<SiteUser> users = {MakeSiteUser("Known User", 50), MakeSiteUser("", 50)};
  for (const Case& c : cases) {
    std::vector<TvoUser> packets;
    for (std::uint8_t mode : {0, 1, 2, 3, 4, 5}) {
      packets.push_back({c.name, c.key, 99, kNextYear, mode});
      packets.push_back({c.name, c.key, 99, kYesterday, mode});
    }
    Site oneByOne(users);
    std::vector<std::vector<std::uint8_t>> before = ProBoardFileBytes(oneByOne.Closed());
    oneByOne.Reopen();
    for (const TvoUser& u : packets) oneByOne.Convert(u);
    Site together(users);
    together.ConvertAll(packets);
    for (Site* site : {&oneByOne, &together}) {
      EXPECT_TRUE(ProBoardFileBytes(site->Closed()) == before)
          << "the site changed for " << ::testing::PrintToString(c.name);
      ExpectCounts(site->counts(), 0, 0, 0, 0);
      // Six modes with two dates make 12 packets; the two of mode 0 are not counted, which leaves
      // 10. The other counts stay at zero, so a nameless user is reported once and nowhere else.
      EXPECT_EQ(site->counts().nameless, 10) << ::testing::PrintToString(c.name);
    }
  }
}

// USERS.BBS is given no subscription end beyond today + 3650 days, which the
// BBS would take for one that has run out; everything else - who is added,
// refreshed or renewed, what is counted, every other byte - goes by the real
// date, exactly as for a date the BBS reads right.
TEST(ConvertUser, SubscriptionEndsBeyondTenYearsAreWrittenAsTheFarthestTheBbsReads) {
  // The packets carry date 0 as a placeholder; the loops below put in each real date.
  struct Kind {
    const char* what;
    TvoUser user;
  } kinds[] = {
      {"new", {"New Person", 1234567, 20, 0, 1}},
      {"new, renewal mode", {"New Person", 1234567, 20, 0, 3}},
      {"refreshed", {"Known User", 1234567, 20, 0, 1}},
      {"refreshed, registered", {"Known User", 1234567, 20, 0, 2}},
      {"renewed", {"Known User", 1234567, 20, 0, 3}},
      {"renewed, registered", {"Known User", 1234567, 20, 0, 4}},
      {"operator refreshed at home", {"Sam Sysop%12%", 2000345, 99, 0, 1}},
      {"operator renewed at home", {"Sam Sysop%12%", 2000345, 99, 0, 3}},
  };
  // Today is 06-15-2026; 3650 days on is 06-12-2036.
  struct Date {
    kit::PackedDate subDate;
    const char* written;
  } dates[] = {
      {kToday, "06-15-26"},
      {kit::AddDays(kToday, 3650), "06-12-36"},
      {kit::AddDays(kToday, 3651), "06-12-36"},
      {kit::TextToDate("12-31-2099"), "06-12-36"},
  };
  const std::vector<SiteUser> users = {MakeSiteUser("Known User", 50),
                                       MakeSiteUser("Sam Sysop", 50)};
  for (const Kind& kind : kinds) {
    for (const Date& date : dates) {
      SCOPED_TRACE(std::string(kind.what) + ", " + kit::DateToText(date.subDate));
      TvoUser far = kind.user;
      far.subDate = date.subDate;
      Site site(users);
      site.Convert(far);
      // The same user a year from now, with the written date put in by hand.
      TvoUser near = kind.user;
      near.subDate = kNextYear;
      Site reference(users);
      reference.Convert(near);

      const ConversionCounts& c = reference.counts();
      ExpectCounts(site.counts(), c.added, c.updated, c.demoted, c.deleted);
      EXPECT_EQ(c.added + c.updated, 1);
      std::vector<BbsUser> bbs = site.Bbs();
      std::vector<BbsUser> expected = reference.Bbs();
      ASSERT_EQ(bbs.size(), expected.size());
      // Picks the record the packet wrote: a new user lands at 2, behind the two known ones; the
      // operator, told by his key above 2000000, is at 1, and Known User at 0. After its date is
      // replaced by the expected one, every record must match in full.
      BbsUser& written = expected[c.added == 1 ? 2 : (kind.user.key > 2000000 ? 1 : 0)];
      EXPECT_EQ(written.SubDate(), "06-15-27");
      written.SetSubDate(date.written);
      for (std::size_t k = 0; k < bbs.size(); ++k) EXPECT_EQ(bbs[k].bytes, expected[k].bytes) << k;
      // The other four files, USERS.BBS being the first.
      std::vector<std::vector<std::uint8_t>> files = ProBoardFileBytes(site.Closed());
      std::vector<std::vector<std::uint8_t>> referenceFiles = ProBoardFileBytes(reference.Closed());
      for (std::size_t f = 1; f < files.size(); ++f) EXPECT_EQ(files[f], referenceFiles[f]) << f;
    }
  }
}

// Each run moves the written date along with its today, so a permanent
// subscription never comes within reach of the BBS's limit.
TEST(ConvertUser, ACappedSubscriptionEndMovesOnWithEveryRun) {
  const kit::PackedDate tomorrow = kit::TextToDate("06-16-2026");
  const kit::PackedDate permanent = kit::TextToDate("12-31-2099");
  Site site({MakeSiteUser("Known User", 50)});
  site.Convert({"Known User", 1234567, 20, permanent, 1});
  site.Convert({"New Person", 1234567, 20, permanent, 3});
  std::vector<BbsUser> first = site.Bbs();
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].SubDate(), "06-12-36");
  EXPECT_EQ(first[1].SubDate(), "06-12-36");

  site.Reopen();
  // After Reopen the index knows New Person, so his second packet renews him instead of adding him
  // again. Over both runs that gives one addition and three updates. The limit has moved with
  // today, from 06-12-36 to 06-13-36.
  site.Convert({"Known User", 1234567, 20, permanent, 1}, tomorrow);
  site.Convert({"New Person", 1234567, 20, permanent, 3}, tomorrow);
  std::vector<BbsUser> second = site.Bbs();
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[0].SubDate(), "06-13-36");
  EXPECT_EQ(second[1].SubDate(), "06-13-36");
  ExpectCounts(site.counts(), 1, 3, 0, 0);
}

// Appended users point at their own extension records, one by one and in a
// batch; known users' records, refreshed, renewed, demoted or deleted, keep
// theirs as they were, even one that is not their number.
TEST(ConvertUsers, AppendedUsersGetTheirOwnXIrecordAndRewrittenOnesKeepTheirs) {
  std::vector<SiteUser> base = WithOwnXIrecords(
      {MakeSiteUser("Refreshed", 50), MakeSiteUser("Renewed", 50), MakeSiteUser("Demoted", 50),
       MakeSiteUser("Deleted", 50), MakeSiteUser("Misnumbered", 50)});
  // The number 7 is wrong for record 4 and is also the one the third new user will get. It must be
  // neither corrected nor taken into account: new users are numbered by their own place, 5, 6 and
  // 7, not from the highest number in use.
  base[4].bbs.SetXIrecord(7);
  const std::vector<TvoUser> packets = {
      {"First New", 1234567, 20, kNextYear, 1},   {"Refreshed", 1234567, 20, kNextYear, 1},
      {"Renewed", 1234567, 20, kNextYear, 3},     {"Demoted", 1234567, 20, kYesterday, 1},
      {"Deleted", 1234567, 20, kNextYear, 5},     {"Second New", 1234567, 20, kNextYear, 3},
      {"Misnumbered", 1234567, 20, kNextYear, 1}, {"Third New", 1234567, 20, kNextYear, 2}};
  Site oneByOne(base);
  for (const TvoUser& u : packets) oneByOne.Convert(u);
  Site together(base);
  together.ConvertAll(packets);
  for (Site* site : {&oneByOne, &together}) {
    std::vector<BbsUser> bbs = site->Bbs();
    ASSERT_EQ(bbs.size(), 8u);
    for (std::uint32_t k = 0; k < 8; ++k) {
      EXPECT_EQ(bbs[k].XIrecord(), k == 4 ? 7u : k) << bbs[k].Name();
    }
    for (std::size_t k = 0; k < base.size(); ++k) {
      // Compares the four stored bytes as well, so the check does not rest on the XIrecord
      // accessor alone.
      EXPECT_TRUE(std::equal(bbs[k].bytes.begin() + 962, bbs[k].bytes.begin() + 966,
                             base[k].bbs.bytes.begin() + 962))
          << bbs[k].Name();
    }
    EXPECT_EQ(bbs[5].Name(), "First New");
    EXPECT_EQ(bbs[7].Name(), "Third New");
  }
}

// From 01-01-2028 the BBS's own expiry check takes every user for expired:
// each subscription end written from that day is "00-00-00", which it skips,
// while who is added, refreshed, renewed or demoted still goes by the real
// date. The day before, the capped date stands as ever.
TEST(ConvertUser, SubscriptionEndsFrom2028AreWrittenAsNoDay) {
  struct Kind {
    const char* what;
    TvoUser user;
    std::size_t record;  // where he lands in USERS.BBS
  } kinds[] = {
      {"new", {"New Person", 1234567, 20, 0, 1}, 2},
      {"new, renewal mode", {"New Person", 1234567, 20, 0, 4}, 2},
      {"refreshed", {"Known User", 1234567, 20, 0, 2}, 0},
      {"renewed", {"Known User", 1234567, 20, 0, 3}, 0},
      {"operator refreshed at home", {"Sam Sysop%12%", 2000345, 99, 0, 1}, 1},
  };
  struct Day {
    const char* today;
    kit::PackedDate subDate;
    const char* written;
  } days[] = {
      {"12-31-2027", kit::TextToDate("06-15-2028"), "06-15-28"},
      {"12-31-2027", kit::TextToDate("12-31-2099"), "12-28-37"},
      {"01-01-2028", kit::TextToDate("06-15-2028"), "00-00-00"},
      {"01-01-2028", kit::TextToDate("01-01-2028"), "00-00-00"},
      {"03-01-2031", kit::TextToDate("12-31-2099"), "00-00-00"},
  };
  const std::vector<SiteUser> users = {MakeSiteUser("Known User", 50),
                                       MakeSiteUser("Sam Sysop", 50)};
  for (const Kind& kind : kinds) {
    for (const Day& day : days) {
      SCOPED_TRACE(std::string(kind.what) + ", today " + day.today);
      TvoUser user = kind.user;
      user.subDate = day.subDate;
      Site site(users);
      site.Convert(user, kit::TextToDate(day.today));
      // Still one addition or update even when no day is written, also for a subscription ending
      // on 01-01-2028 itself: the real date decides, not the text that is stored.
      EXPECT_EQ(site.counts().added + site.counts().updated, 1);
      std::vector<BbsUser> bbs = site.Bbs();
      ASSERT_GT(bbs.size(), kind.record);
      EXPECT_EQ(bbs[kind.record].SubDate(), day.written);
    }
  }
  // Run out in 2028: demoted as before, and his old date left as it was.
  Site site({MakeSiteUser("Known User", 50)});
  // The subscription ended the day before this today, so the user is demoted to 5. Demotion writes
  // no subscription end, so neither the new one nor 00-00-00 replaces 01-01-20.
  site.Convert({"Known User", 1234567, 20, kit::TextToDate("02-01-2028"), 1},
               kit::TextToDate("02-02-2028"));
  ExpectCounts(site.counts(), 0, 0, 1, 0);
  EXPECT_EQ(site.Bbs()[0].Security(), 5);
  EXPECT_EQ(site.Bbs()[0].SubDate(), "01-01-20");
}

// The text keeps two digits of the year, so the century cannot be read back from a record;
// comparisons have to use the packed date. A packed 0 gives 00-00-00, the same text that stands
// for no day.
TEST(ShortDate, DropsTheCentury) {
  EXPECT_EQ(ShortDate(kit::TextToDate("03-01-2001")), "03-01-01");
  EXPECT_EQ(ShortDate(kit::TextToDate("12-31-1999")), "12-31-99");
  EXPECT_EQ(ShortDate(0), "00-00-00");
}

}  // namespace
}  // namespace converter::testing
