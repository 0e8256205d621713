#include "kit/keys.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

#include "kit/forms.h"
#include "kit/scrambler.h"
#include "kit/site_keys.h"
#include "kit/text_dates.h"
#include "platform/system.h"

namespace kit {
namespace {

// Yields 0, 1, 2 and so on, wrapped to the bound, so a test can predict each draw.
class SequenceRandom : public platform::RandomSource {
 public:
  void Seed(std::uint64_t) override {}
  std::uint32_t Below(std::uint32_t bound) override { return next++ % bound; }
  std::uint32_t next = 0;
};

TEST(UserKeyTest, NewKeysAreSevenDigitsStartingWithOne) {
  SequenceRandom digits;
  platform::SetRandomSource(&digits);
  // A leading 1 followed by six drawn digits, here 0 to 5 in the order they were drawn.
  EXPECT_EQ(NewUserKey("ignored"), 1012345);
  platform::SetRandomSource(nullptr);

  platform::RandomizeFromClock();
  std::array<std::set<int>, 6> seen;
  for (int i = 0; i < 2000; ++i) {
    UserKey k = NewUserKey();
    ASSERT_GE(k, 1000000);
    ASSERT_LE(k, 1999999);
    // Peels off the six lower digits from the right. After 2000 keys each position should have
    // shown all ten digits; the leading 1 is covered by the range checks.
    for (int p = 0; p < 6; ++p, k /= 10) seen[p].insert(k % 10);
  }
  for (const auto& position : seen) EXPECT_EQ(position.size(), 10u);
}

// Only 2000000 to 2999999 carry the mark, and 1000000 is taken off: 2345678 becomes 1345678. Keys
// on either side of that range, and negative ones, come back unchanged.
TEST(UserKeyTest, BaseUserKeyRemovesOnlyTheOperatorMark) {
  struct Case {
    UserKey in, out;
  } cases[] = {{2345678, 1345678}, {1345678, 1345678}, {3000000, 3000000},
               {2000000, 1000000}, {2999999, 1999999}, {-2345678, -2345678}};
  for (const Case& c : cases) EXPECT_EQ(BaseUserKey(c.in), c.out) << c.in;
}

TEST(PasswordTest, KnownPasswords) {
  // Worked out by hand from the derivation's seven rounds.
  struct Case {
    std::uint32_t v;
    const char* password;
  } cases[] = {{0, "DADADAD"},
               {1, "DIDED6D"},
               {1234567, "DYP44YG"},
               {0xFFFFFFFF, "ADADADA"},
               {0x801E847E, "P1M7Y14"}};
  for (const Case& c : cases) EXPECT_EQ(DerivePassword(c.v), c.password) << c.v;
}

TEST(PasswordTest, AlwaysSevenLettersOrDigitsAndDeterministic) {
  std::uint32_t v = 12345;
  // Unsigned arithmetic wraps at 2^32, which spreads the inputs over the whole range in a
  // repeatable order.
  for (int i = 0; i < 20000; ++i, v = v * 2654435761u + 97) {
    std::string p = DerivePassword(v);
    ASSERT_EQ(p.size(), 7u);
    for (char c : p) ASSERT_TRUE((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) << p;
    ASSERT_EQ(p, DerivePassword(v));
  }
}

class SitePasswordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Put(1, 987654321);
    Put(2, 2147483647);
    Put(80, -2147483647 - 1);
  }
  void Put(int site, std::int32_t key) {
    keys_.present[site - 1] = true;
    keys_.first[site - 1] = keys_.second[site - 1] = key;
  }
  std::string SitePassword(std::int32_t k, int site) const {
    return kit::SitePassword(keys_, k, site);
  }
  SiteKeys keys_;
};

TEST_F(SitePasswordTest, AddsTheSiteKeyModulo2To32) {
  EXPECT_EQ(SitePassword(1234567, 1), DerivePassword(1234567u + 987654321u));
  // 1999999 is 0x1E847F; adding 0x7FFFFFFF gives 0x801E847E, past the signed range, so the sum has
  // to be taken unsigned.
  EXPECT_EQ(SitePassword(1999999, 2), DerivePassword(0x801E847Eu));
  EXPECT_EQ(SitePassword(1999999, 2), "P1M7Y14");
  // -1 counts as 0xFFFFFFFF, and adding 0x80000000 wraps to 0x7FFFFFFF.
  EXPECT_EQ(SitePassword(-1, 80), DerivePassword(0x7FFFFFFFu));
  EXPECT_NE(SitePassword(1234567, 1), SitePassword(1234567, 2));
}

TEST_F(SitePasswordTest, OperatorMarkNeverChangesThePasswords) {
  UserKey plain = 1345678, sysop = plain + 1000000;
  for (int site : {1, 2, 80}) {
    EXPECT_EQ(SitePassword(BaseUserKey(sysop), site), SitePassword(plain, site));
  }
}

TEST_F(SitePasswordTest, ASiteWithoutKeyHasNoPassword) {
  // Sites 3 and 79 have no key in this table, while 0 and -1 would index before its start. Both
  // kinds must give the empty text instead of a password.
  for (int site : {0, 3, 79, 81, -1}) EXPECT_EQ(SitePassword(1234567, site), "") << site;
}

TEST(NumberCodingTest, KnownEncodings) {
  // Each byte is rotated right by three bits and the byte order is reversed: 78 becomes 0F, 56
  // becomes CA, 34 becomes 86 and 12 becomes 42. For smaller sizes the higher bytes are ignored.
  EXPECT_EQ(EncodeNumber(0x12345678, 4), 0x0FCA8642u);
  EXPECT_EQ(EncodeNumber(0xFFFF1234, 2), 0x8642u);
  EXPECT_EQ(EncodeNumber(0xFFFFFF78, 1), 0x0Fu);
}

TEST(NumberCodingTest, DecodeUndoesEncodeForEveryFieldSize) {
  // One and two byte fields are tried in full; four byte fields are sampled, with the edge values
  // added below.
  for (std::uint32_t x = 0; x <= 0xFFFF; ++x) {
    ASSERT_EQ(DecodeNumber(EncodeNumber(x, 2), 2), x);
    if (x <= 0xFF) {
      ASSERT_EQ(DecodeNumber(EncodeNumber(x, 1), 1), x);
    }
  }
  std::uint32_t x = 1;
  for (int i = 0; i < 200000; ++i, x = x * 1664525u + 1013904223u) {
    ASSERT_EQ(DecodeNumber(EncodeNumber(x, 4), 4), x);
  }
  for (std::uint32_t edge : {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
    EXPECT_EQ(DecodeNumber(EncodeNumber(edge, 4), 4), edge);
  }
}

TEST(ScramblerTest, KnownScrambling) {
  // The first byte carries the key, so UnscrambleText needs no key argument. The second is 1 + 65
  // + 1 = 67, or 0x43, rotated right by two bits to 0xD0.
  EXPECT_EQ(ScrambleWithKey("A", 1), "\x27\xD0");
  EXPECT_EQ(UnscrambleText("\x27\xD0"), "A");
}

TEST(ScramblerTest, RoundTripsOfEveryLengthAndByte) {
  std::string text;
  // 254 is the longest text that survives, since the key byte brings the result to its limit of
  // 255.
  for (int n = 0; n <= 254; ++n) {
    for (int key = 1; key <= 9; ++key) {
      std::string s = ScrambleWithKey(text, key);
      ASSERT_EQ(s.size(), text.size() + 1);
      ASSERT_EQ(UnscrambleText(s), text) << "length " << n << " key " << key;
    }
    ASSERT_EQ(UnscrambleText(ScrambleText(text)), text);
    text += static_cast<char>((n * 37 + 255) & 0xFF);  // every byte value, 0 and >127 too
  }
  EXPECT_EQ(ScrambleText("").size(), 1u);
  EXPECT_EQ(UnscrambleText(ScrambleText("")), "");
  EXPECT_EQ(UnscrambleText(""), "");
}

TEST(ScramblerTest, TheLongestTextLosesItsLastCharacter) {
  std::string text(255, 'x');
  text.back() = 'y';
  std::string s = ScrambleText(text);
  EXPECT_EQ(s.size(), 255u);
  EXPECT_EQ(UnscrambleText(s), text.substr(0, 254));
}

TEST(ScramblerTest, SameTextScramblesDifferentlyWithEveryKey) {
  std::set<std::string> forms;
  platform::RandomizeFromClock();
  for (int i = 0; i < 200; ++i) forms.insert(ScrambleText("JOHN DOE"));
  // There is one form for each key from 1 to 9; 200 draws make a missing key very unlikely.
  EXPECT_EQ(forms.size(), 9u);
}

TEST(BuildInfoTest, UnpacksToTheReleaseTexts) {
  bool saved = EuropeanDates;
  EuropeanDates = true;
  BuildTexts texts = UnpackBuildInfo(BuildInfo());
  EXPECT_EQ(texts.version, TAVO_RELEASE_VERSION);
  EXPECT_EQ(UnscrambleText(texts.thirdLine), TAVO_RELEASE_TEXT);
  // The stored date is in USA order, and unpacking swaps it when EuropeanDates is on. The result
  // is still scrambled.
  EXPECT_EQ(UnscrambleText(texts.buildDate), SwapDateOrder(TAVO_RELEASE_DATE));
  EuropeanDates = false;
  EXPECT_EQ(UnscrambleText(UnpackBuildInfo(BuildInfo()).buildDate), TAVO_RELEASE_DATE);
  EuropeanDates = saved;
  // The first four bytes hold the packed date, low byte first, in the four byte number coding.
  EXPECT_EQ(DateToText(static_cast<PackedDate>(
                DecodeNumber(BuildInfo()[0] | BuildInfo()[1] << 8 | BuildInfo()[2] << 16 |
                                 static_cast<std::uint32_t>(BuildInfo()[3]) << 24,
                             4))),
            TAVO_RELEASE_DATE);
}

// What the programs link must hold the release texts only scrambled.
TEST(BuildInfoTest, TheKitLibraryCarriesNoPlainReleaseText) {
  std::ifstream in(TAVO_KIT_LIBRARY, std::ios::binary);
  ASSERT_TRUE(in) << TAVO_KIT_LIBRARY;
  std::string bytes(std::istreambuf_iterator<char>(in), {});
  // Guards the searches below, which would pass on an empty or barely read file.
  ASSERT_GT(bytes.size(), 1000u);
  EXPECT_EQ(bytes.find(TAVO_RELEASE_TEXT), std::string::npos);
  EXPECT_EQ(bytes.find(TAVO_RELEASE_DATE), std::string::npos);
  EXPECT_EQ(bytes.find(SwapDateOrder(TAVO_RELEASE_DATE)), std::string::npos);
}

TEST(KitInitTest, SetsTheKitsStartingState) {
  // Sets values that differ from the expected ones, so the checks prove that KitInit wrote them.
  SiteCount = 40;
  EuropeanDates = false;
  InputChars.reset();
  ExitKeys.set(68);
  KitInit();
  EXPECT_EQ(SiteCount, 80);
  EXPECT_TRUE(EuropeanDates);
  EXPECT_EQ(InputChars, CharRange(32, 255));
  EXPECT_FALSE(InputChars.test(31));
  EXPECT_TRUE(ExitKeys.none());
  EXPECT_EQ(UnscrambleText(ProductTag), TAVO_RELEASE_TAG);
  EXPECT_EQ(ProductTag.size(), std::string(TAVO_RELEASE_TAG).size() + 1);
  // The size includes the key byte, which leaves seven characters for the tag itself.
  EXPECT_LE(ProductTag.size(), 8u) << "the product tag must fit the settings file";
}

}  // namespace
}  // namespace kit
