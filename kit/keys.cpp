#include "kit/keys.h"

#include "kit/forms.h"
#include "kit/release_data.h"
#include "kit/scrambler.h"
#include "kit/text_dates.h"
#include "platform/bytes.h"
#include "platform/system.h"

namespace kit {

std::uint16_t SiteCount = 80;
std::string ProductTag;

namespace {

constexpr UserKey kOperatorMark = 1000000;

// Each byte turns within itself: a byte of 0x80 turned by 1 becomes 0x01 and carries nothing to
// its neighbour.
std::uint32_t RotateBytesLeft(std::uint32_t v, int bits) {
  std::uint32_t r = 0;
  for (int i = 0; i < 4; ++i) {
    std::uint8_t b = static_cast<std::uint8_t>(v >> (8 * i));
    b = static_cast<std::uint8_t>((b << bits) | (b >> (8 - bits)));
    r |= static_cast<std::uint32_t>(b) << (8 * i);
  }
  return r;
}

}  // namespace

UserKey NewUserKey(std::string_view /*name*/) {
  // The leading 1 and six random digits give 1000000 to 1999999.
  UserKey k = 1;
  for (int i = 0; i < 6; ++i) k = k * 10 + static_cast<UserKey>(platform::RandomBelow(10));
  return k;
}

UserKey BaseUserKey(UserKey k) {
  // Only keys from 2000000 to 2999999 change: 2123456 becomes 1123456.
  return k / kOperatorMark == 2 ? k - kOperatorMark : k;
}

std::string DerivePassword(std::uint32_t v) {
  std::string password;
  for (int i = 1; i <= 7; ++i) {
    v = RotateBytesLeft(v, i);
    v = (v << 16) | (v >> 16);
    v = ~v;
    int c = static_cast<int>((v & 0xFF) % 36);
    // 0 to 25 give A to Z, 26 to 35 give 0 to 9; 27 becomes '1'.
    password += static_cast<char>(c <= 25 ? 'A' + c : '0' + (c - 26));
  }
  return password;
}

bool TakesSecondKey(int updateAction) {
  return updateAction == 2 || updateAction == 4;
}

std::string ActionPassword(std::int32_t k, std::int32_t first, std::int32_t second,
                           int updateAction) {
  const std::int32_t key = TakesSecondKey(updateAction) ? second : first;
  return DerivePassword(static_cast<std::uint32_t>(k) + static_cast<std::uint32_t>(key));
}

std::string SitePassword(const SiteKeys& keys, std::int32_t k, int site, int updateAction) {
  // A site without a key has no password; a made-up one would be handed out.
  if (!keys.Has(site)) return {};
  return ActionPassword(k, keys.Key(site), keys.SecondKey(site), updateAction);
}

int DrawScramblerKey() {
  return static_cast<int>(platform::RandomBelow(9)) + 1;
}

std::string ScrambleText(std::string_view text) {
  return ScrambleWithKey(text, DrawScramblerKey());
}

std::size_t ScrambleTextInto(std::span<const std::uint8_t> text, std::span<std::uint8_t> out) {
  return ScrambleWithKeyInto(text, DrawScramblerKey(), out);
}

const BuildInfoBlock& BuildInfo() {
  return release::kBuildInfo;
}

BuildTexts UnpackBuildInfo(const BuildInfoBlock& block) {
  BuildTexts texts;
  auto date = static_cast<PackedDate>(DecodeNumber(platform::GetU32(block, 0), 4));
  texts.buildDate = ScrambleText(DisplayDate(date));
  texts.thirdLine = platform::GetLengthText(block, 4, 255);
  texts.version = UnscrambleText(platform::GetLengthText(block, 260, 10));
  return texts;
}

void KitInit() {
  platform::RandomizeFromClock();
  InputChars = CharRange(32, 255);
  ExitKeys.reset();
  SiteCount = 80;
  std::string tag(release::kScrambledProductTag,
                  release::kScrambledProductTag + release::kScrambledProductTagLength);
  // The text stays the same but gets a newly drawn key, which is why the random seed has to be set
  // earlier.
  ProductTag = ScrambleText(UnscrambleText(tag));
  EuropeanDates = true;
}

}  // namespace kit
