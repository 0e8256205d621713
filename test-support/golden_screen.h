#pragma once
// Golden screens: the console's 80 x 25 cells compared whole with a checked-in
// file, so that a change of any cell's character or colour shows in review and
// fails the test run.
//
// The file holds 25 lines of text (UTF-8, trailing blanks trimmed), then 25
// lines of attributes, two hex digits per cell. With TAVO_UPDATE_GOLDEN=1 in the
// environment a mismatching or missing file is rewritten instead of failing.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace testsupport {

// `file` is relative to the source tree ("manager/tests/golden/desktop.screen").
// Compares the video memory as it is now.
::testing::AssertionResult MatchesGoldenScreen(const std::string& file);

// The golden form of a 4000-byte screen image, and its reading back.
std::string GoldenScreenText(const std::uint8_t* cells);
bool ParseGoldenScreen(const std::string& text, std::uint8_t* cells, std::string* error);

}  // namespace testsupport

#define EXPECT_GOLDEN_SCREEN(file) EXPECT_TRUE(::testsupport::MatchesGoldenScreen(file))
