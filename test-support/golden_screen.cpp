/*
 * Turns a screen image into lines of text and back, and holds the live video memory against a
 * stored file. An image is a run of byte pairs, character first and attribute second, row after
 * row. MatchesGoldenScreen compares the two texts as whole strings; only when they differ does it
 * split them into lines, to name the rows. ParseGoldenScreen goes the other way, from text to
 * cells, and takes no part in that comparison.
 */
#include "test-support/golden_screen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "platform/console.h"
#include "platform/console_cp437.h"

#ifndef TAVO_SOURCE_DIR
#error "TAVO_SOURCE_DIR must name the source tree"
#endif

namespace testsupport {

namespace {

constexpr int kColumns = platform::kScreenColumns;
constexpr int kRows = platform::kScreenRows;

std::string RowText(const std::uint8_t* cells, int row) {
  std::string line;
  for (int x = 0; x < kColumns; ++x) {
    // Row 12, column 40 has its character at (12 * 80 + 40) * 2 = 2000 and its attribute at 2001.
    platform::cp437::AppendUtf8(line, platform::cp437::ToUnicode(cells[(row * kColumns + x) * 2]));
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

std::string RowAttributes(const std::uint8_t* cells, int row) {
  std::string line;
  char hex[3];
  for (int x = 0; x < kColumns; ++x) {
    (void)std::snprintf(hex, sizeof hex, "%02X", cells[(row * kColumns + x) * 2 + 1]);
    // Two digits for each cell and no trimming: the reader insists on 160 characters in an
    // attribute row.
    line += hex;
  }
  return line;
}

// The text a golden file's row stands for, as the glyphs of 80 cells; the
// characters are compared through their glyphs, as the user sees them.
std::vector<std::string> Glyphs(const std::string& utf8) {
  std::vector<std::string> glyphs;
  for (std::size_t i = 0; i < utf8.size();) {
    std::size_t n = 1;
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead >= 0xF0)
      n = 4;
    else if (lead >= 0xE0)
      n = 3;
    else if (lead >= 0xC0)
      n = 2;
    // The lead byte gave the length, so a glyph starting with 0xE2 takes three bytes. Short rows
    // are filled up with blanks afterwards; a row of more than 80 glyphs is left as it is for the
    // caller to reject.
    glyphs.push_back(utf8.substr(i, n));
    i += n;
  }
  while (glyphs.size() < static_cast<std::size_t>(kColumns)) glyphs.push_back(" ");
  return glyphs;
}

std::string ReadFile(const std::string& path, bool* found) {
  std::ifstream in(path, std::ios::binary);
  *found = static_cast<bool>(in);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

std::string GoldenScreenText(const std::uint8_t* cells) {
  std::string out;
  for (int y = 0; y < kRows; ++y) out += RowText(cells, y) + "\n";
  for (int y = 0; y < kRows; ++y) out += RowAttributes(cells, y) + "\n";
  return out;
}

bool ParseGoldenScreen(const std::string& text, std::uint8_t* cells, std::string* error) {
  const std::vector<std::string> lines = Lines(text);
  if (lines.size() != 2 * kRows) {
    *error = "a golden screen has 50 lines, this one " + std::to_string(lines.size());
    return false;
  }
  // Reached only with the right number of lines; before that the caller's cells stay untouched.
  // The buffer must have room for kScreenBytes.
  std::memset(cells, 0, platform::kScreenBytes);
  for (int y = 0; y < kRows; ++y) {
    const std::vector<std::string> glyphs = Glyphs(lines[y]);
    if (glyphs.size() != static_cast<std::size_t>(kColumns)) {
      *error = "text row " + std::to_string(y + 1) + " is wider than 80 columns";
      return false;
    }
    for (int x = 0; x < kColumns; ++x) {
      // The byte whose glyph this is; a blank reads as the space, 0 when no
      // byte draws it.
      std::uint8_t byte = 0;
      // Counting down lets the lowest byte win when several share a glyph. The space is the
      // exception: once 32 is found, a lower byte such as 0, which looks the same, no longer
      // replaces it.
      for (int b = 255; b >= 0; --b) {
        std::string g;
        platform::cp437::AppendUtf8(g, platform::cp437::ToUnicode(static_cast<std::uint8_t>(b)));
        if (g == glyphs[x] && (byte != ' ' || b == ' ')) byte = static_cast<std::uint8_t>(b);
      }
      if (glyphs[x] == " ") byte = ' ';
      cells[(y * kColumns + x) * 2] = byte;
    }
    const std::string& attrs = lines[kRows + y];
    if (attrs.size() != 2 * static_cast<std::size_t>(kColumns)) {
      *error = "attribute row " + std::to_string(y + 1) + " does not hold 80 cells";
      return false;
    }
    for (int x = 0; x < kColumns; ++x) {
      cells[(y * kColumns + x) * 2 + 1] =
          static_cast<std::uint8_t>(std::strtoul(attrs.substr(2 * x, 2).c_str(), nullptr, 16));
    }
  }
  return true;
}

::testing::AssertionResult MatchesGoldenScreen(const std::string& file) {
  const std::string path = std::string(TAVO_SOURCE_DIR) + "/" + file;
  const std::uint8_t* cells = platform::VideoMemory();
  const std::string actual = GoldenScreenText(cells);
  bool found = false;
  const std::string expected = ReadFile(path, &found);
  if (found && expected == actual) return ::testing::AssertionSuccess();

  const char* update = std::getenv("TAVO_UPDATE_GOLDEN");
  // Unset, empty or beginning with 0 means no update. Otherwise a missing file is written just
  // like a differing one, along with its directories, and the check passes.
  if (update != nullptr && *update != '\0' && *update != '0') {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << actual;
    return ::testing::AssertionSuccess() << "rewrote " << file;
  }
  if (!found) {
    return ::testing::AssertionFailure()
           << "no golden screen " << file << " (run with TAVO_UPDATE_GOLDEN=1 to write it)\n"
           << actual;
  }
  const std::vector<std::string> want = Lines(expected);
  const std::vector<std::string> got = Lines(actual);
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  failure << "screen differs from " << file << " (TAVO_UPDATE_GOLDEN=1 rewrites it)\n";
  for (std::size_t i = 0; i < got.size(); ++i) {
    // The actual text has 50 lines, so a file with fewer shows <missing> for the rest.
    const std::string w = i < want.size() ? want[i] : "<missing>";
    if (w == got[i]) continue;
    const bool text = i < static_cast<std::size_t>(kRows);
    // Lines from 25 on are attributes: index 30 is reported as attributes of row 30 - 25 + 1 = 6.
    const std::size_t row = (text ? i : i - kRows) + 1;
    failure << (text ? "text" : "attributes") << " of row " << row << ":\n  expected |" << w
            << "|\n  actual   |" << got[i] << "|\n";
  }
  return failure;
}

}  // namespace testsupport
