/*
 * Checks the golden form on a drawn sample screen: that it reads back into the same cells, that a
 * change of one character or one attribute is noticed, and that a missing file fails.
 */
#include "test-support/golden_screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/console.h"
#include "test-support/temp_directory.h"

namespace testsupport {
namespace {

// A screen with every byte value and several attributes on it.
void DrawSample() {
  std::uint8_t* cells = platform::VideoMemory();
  for (int i = 0; i < platform::kScreenColumns * platform::kScreenRows; ++i) {
    // The 2000 cells run through all 256 characters several times, and i / 7 reaches 285, so each
    // attribute value occurs as well.
    cells[2 * i] = static_cast<std::uint8_t>(i % 256);
    cells[2 * i + 1] = static_cast<std::uint8_t>((i / 7) % 256);
  }
  cells[2 * 79] = ' ';  // a trailing blank, trimmed in the file
}

TEST(GoldenScreen, FileReadsBackAsTheSameCells) {
  platform::ScriptedConsole console;
  DrawSample();
  const std::string text = GoldenScreenText(platform::VideoMemory());
  std::uint8_t back[platform::kScreenBytes];
  std::string error;
  ASSERT_TRUE(ParseGoldenScreen(text, back, &error)) << error;
  // Byte 0 and the blank share a glyph; every other byte comes back as itself.
  for (int i = 0; i < platform::kScreenBytes; ++i) {
    const std::uint8_t want = platform::VideoMemory()[i];
    if (i % 2 == 0 && want == 0) {
      EXPECT_EQ(back[i], ' ') << i;
    } else {
      EXPECT_EQ(back[i], want) << i;
    }
  }
}

TEST(GoldenScreen, OneCellOfTextOrColourFails) {
  platform::ScriptedConsole console;
  TempDirectory dir;
  DrawSample();
  // MatchesGoldenScreen puts the source directory in front of the name, so the temporary file has
  // to be given relative to it.
  const std::string relative =
      std::filesystem::relative(dir / "sample.screen", TAVO_SOURCE_DIR).string();
  WriteFileBytes(dir / "sample.screen", GoldenScreenText(platform::VideoMemory()));
  EXPECT_TRUE(MatchesGoldenScreen(relative));

  platform::VideoMemory()[2 * (80 * 12 + 40)] ^= 1;
  EXPECT_FALSE(MatchesGoldenScreen(relative));
  // The second XOR restores the character, so the next failure can come only from the attribute of
  // the last cell, row 24, column 79.
  platform::VideoMemory()[2 * (80 * 12 + 40)] ^= 1;
  platform::VideoMemory()[2 * (80 * 24 + 79) + 1] ^= 0x10;
  EXPECT_FALSE(MatchesGoldenScreen(relative));
}

TEST(GoldenScreen, MissingFileFails) {
  platform::ScriptedConsole console;
  EXPECT_FALSE(MatchesGoldenScreen("test-support/tests/golden/no-such.screen"));
}

}  // namespace
}  // namespace testsupport
