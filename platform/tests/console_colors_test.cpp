/*
 * Checks how DOS attribute bytes become curses colours, colour pairs and flags at each colour
 * depth. LookOf turns an attribute into a look, and ColoursOfPair must lead from that look's pair
 * back to the same colours. The tables hold chosen attributes, while one test runs through every
 * attribute without blink.
 */
#include "platform/console_colors.h"

#include <gtest/gtest.h>

#include <set>

namespace platform {
namespace {

// curses colour numbers
constexpr int kBlack = 0, kRed = 1, kGreen = 2, kYellow = 3, kBlue = 4, kMagenta = 5, kCyan = 6,
              kWhite = 7;

// The two orders swap the red and blue bits: DOS 1 is blue and becomes 4, DOS 4 is red and becomes
// 1. Adding 8 for the bright half is the same in both.
TEST(ColourMappingTest, DosOrderToCursesOrder) {
  const int expected[16] = {kBlack,   kBlue,        kGreen,      kCyan,     kRed,       kMagenta,
                            kYellow,  kWhite,       kBlack + 8,  kBlue + 8, kGreen + 8, kCyan + 8,
                            kRed + 8, kMagenta + 8, kYellow + 8, kWhite + 8};
  for (int dos = 0; dos < 16; ++dos) EXPECT_EQ(CursesColour(dos), expected[dos]) << dos;
}

TEST(ColourMappingTest, AttributesOnSixteenColourTerminals) {
  // The low four bits are the foreground, the next three the background and the top one blink:
  // 0x9C is bright red on blue, blinking.
  const struct {
    std::uint8_t attr;
    int fg, bg;
    unsigned flags;
  } cases[] = {
      {0x07, kWhite, kBlack, 0},           {0x1F, kWhite + 8, kBlue, 0},
      {0x4E, kYellow + 8, kRed, 0},        {0x20, kBlack, kGreen, 0},
      {0x70, kBlack, kWhite, 0},           {0x08, kBlack + 8, kBlack, 0},
      {0x9C, kRed + 8, kBlue, kLookBlink}, {0x31, kBlue, kCyan, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.attr));
    const ColourLook look = LookOf(c.attr, ColourDepth::kSixteen);
    EXPECT_EQ(look.foreground, c.fg);
    EXPECT_EQ(look.background, c.bg);
    EXPECT_EQ(look.flags, c.flags);
    const PairColours pair = ColoursOfPair(look.pair, ColourDepth::kSixteen);
    EXPECT_EQ(pair.foreground, c.fg);
    EXPECT_EQ(pair.background, c.bg);
  }
}

TEST(ColourMappingTest, AttributesOnEightColourTerminals) {
  // Brightness becomes bold here, so 0x07 and 0x0F share pair 0. The expected pairs follow
  // background * 8 + 7 - foreground in DOS numbers: 0x4E has background 4 and foreground 6, which
  // gives 33.
  const struct {
    std::uint8_t attr;
    int pair, fg, bg;
    unsigned flags;
  } cases[] = {
      {0x07, 0, kWhite, kBlack, 0},  // the terminal's own colours
      {0x0F, 0, kWhite, kBlack, kLookBold}, {0x1F, 8, kWhite, kBlue, kLookBold},
      {0x4E, 33, kYellow, kRed, kLookBold}, {0x20, 23, kBlack, kGreen, 0},
      {0x08, 7, kBlack, kBlack, kLookBold}, {0xF4, 59, kRed, kWhite, kLookBlink},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.attr));
    const ColourLook look = LookOf(c.attr, ColourDepth::kEight);
    EXPECT_EQ(look.pair, c.pair);
    EXPECT_EQ(look.foreground, c.fg);
    EXPECT_EQ(look.background, c.bg);
    EXPECT_EQ(look.flags, c.flags);
    if (c.pair != 0) {
      const PairColours pair = ColoursOfPair(look.pair, ColourDepth::kEight);
      EXPECT_EQ(pair.foreground, c.fg);
      EXPECT_EQ(pair.background, c.bg);
    }
  }
}

TEST(ColourMappingTest, EveryAttributeFitsThePairsSetUp) {
  for (ColourDepth depth : {ColourDepth::kSixteen, ColourDepth::kEight}) {
    std::set<int> pairs;
    // Stopping at 127 leaves out the blink bit, which is carried in the flags and not in the pair.
    for (int attr = 0; attr < 128; ++attr) {
      const ColourLook look = LookOf(static_cast<std::uint8_t>(attr), depth);
      EXPECT_GE(look.pair, 0);
      EXPECT_LT(look.pair, PairsNeeded(depth));
      pairs.insert(look.pair);
    }
    // Sixteen foregrounds on eight backgrounds need 128 distinct pairs; with eight foregrounds,
    // bright and dim share one, leaving 64.
    EXPECT_EQ(pairs.size(), depth == ColourDepth::kSixteen ? 128u : 64u);
  }
}

TEST(ColourMappingTest, MonochromeUsesReverseAndBold) {
  EXPECT_EQ(LookOf(0x07, ColourDepth::kMono).flags, 0u);
  // The blue background is shown as reverse and the bright foreground as bold.
  EXPECT_EQ(LookOf(0x1F, ColourDepth::kMono).flags, kLookReverse | kLookBold);
  EXPECT_EQ(LookOf(0x87, ColourDepth::kMono).flags, kLookBlink);
}

}  // namespace
}  // namespace platform
