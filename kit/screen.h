#pragma once
// Screen cells, boxes, windows and colour texts. Pictures are composed in
// OffScreen (or a private copy) and shown in one 4000-byte copy.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace kit {

using ScreenBuffer = std::array<std::uint8_t, platform::kScreenBytes>;

// The kit's one composing page, alive for the whole run.
extern ScreenBuffer OffScreen;

struct WindowState {
  std::uint8_t left = 0, top = 0, right = 79, bottom = 24;  // 0-based
  std::uint16_t attribute = 7;
};

int ScreenOffset(int x, int y);
void SaveScreen(ScreenBuffer& buffer);
void RestoreScreen(const ScreenBuffer& buffer);
void CaptureScreen();
void ClearOffScreen();
void SetCursorShape(int start, int end);
// The pair last given to SetCursorShape.
void GetCursorShape(int& start, int& end);
void DrawBox(int x1, int y1, int x2, int y2, int fg, int bg, int margin, int shadow);
void DrawPanel(int x1, int y1, int x2, int y2, int fg, int bg);
void ExplodeBox(int x1, int y1, int x2, int y2, int style, int delay);
void FillRow(int x1, int x2, int y, std::uint8_t ch);
void ColorRow(int x1, int x2, int y, int whole);
void ColorRowOff(int x1, int x2, int y, int whole);
void PutText(int x, int y, std::string_view text);
void SaveWindow(WindowState& state);
void RestoreWindow(const WindowState& state);
void WriteColorText(std::string_view text);
void WriteColorTextAt(int x, int y, std::string_view text);
void PutColorText(int x, int y, std::string_view text);
std::uint8_t ColorTextLength(std::string_view text);

// Builds colour codes for texts: Fg(14) is byte 3 "14", Bg(4) byte 4 "04",
// FgReset() byte 3 "-1".
std::string Fg(int colour);
std::string Bg(int colour);
std::string FgReset();

}  // namespace kit
