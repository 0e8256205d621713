#include "manager/message_boxes.h"

#include <algorithm>
#include <string>

#include "kit/screen.h"
#include "platform/console.h"

namespace manager {
namespace {

constexpr int kStatusFirstColumn = 21;
constexpr int kStatusLastColumn = 79;
constexpr int kStatusRow = 25;

}  // namespace

void StatusLine(std::string_view text) {
  const std::uint8_t attribute = platform::TextAttr();
  platform::TextColor(0);
  platform::TextBackground(7);
  kit::CaptureScreen();
  for (int x = kStatusFirstColumn; x <= kStatusLastColumn; ++x) kit::PutText(x, kStatusRow, " ");
  kit::PutText(kStatusFirstColumn, kStatusRow,
               text.substr(0, kStatusLastColumn - kStatusFirstColumn + 1));
  kit::RestoreScreen(kit::OffScreen);
  platform::SetTextAttr(attribute);
}

void WaitForKey() {
  if (platform::ReadKey() == 0) platform::ReadKey();
}

void ShowRecordUpdated() {
  kit::ScreenBuffer saved;
  kit::SaveScreen(saved);
  kit::CaptureScreen();
  kit::DrawPanel(17, 8, 60, 12, 12, 4);
  platform::TextColor(15);
  platform::TextBackground(4);
  kit::PutText(21, 10, "Record was updated, Press Any Key...");
  kit::RestoreScreen(kit::OffScreen);
  WaitForKey();
  kit::RestoreScreen(saved);
}

void ShowMessageBox(std::string_view text) {
  kit::ScreenBuffer saved;
  kit::SaveScreen(saved);
  const std::uint8_t attribute = platform::TextAttr();
  kit::DrawBox(17, 8, 60, 12, 12, 4, 0, 1);
  platform::TextColor(15);
  platform::TextBackground(4);
  // A text wider than the box starts left of it, never left of the screen.
  const int room = 43 - static_cast<int>(text.size());
  const int column = 17 + (room >= 0 ? room / 2 : (room - 1) / 2);
  kit::WriteColorTextAt(std::max(1, column), 10, text.substr(0, 80));
  WaitForKey();
  platform::SetTextAttr(attribute);
  kit::RestoreScreen(saved);
}

void ShowDuplicateName() {
  kit::ScreenBuffer saved;
  kit::SaveScreen(saved);
  kit::DrawBox(18, 7, 58, 9, 12, 4, 0, 1);
  platform::Window(1, 1, 80, 25);
  platform::TextColor(15);
  platform::TextBackground(4);
  platform::GotoXY(23, 8);
  platform::Write("Duplicate name, nothing to do");
  WaitForKey();
  platform::TextColor(0);
  platform::TextBackground(7);
  // The add-user screen, the one caller, works in this window.
  platform::Window(16, 7, 62, 16);
  kit::RestoreScreen(saved);
}

}  // namespace manager
