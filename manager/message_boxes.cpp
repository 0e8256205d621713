#include "manager/message_boxes.h"

#include <string>
#include <vector>

#include "kit/colors.h"
#include "kit/screen.h"
#include "kit/state_guard.h"
#include "platform/console.h"

namespace manager {
namespace {

using namespace kit::color;

// The red boxes that wait for a key, and the passing panel.
constexpr kit::BoxLook kMessageLook{.frame = kLightRed, .fill = kRed, .shadow = true};
constexpr kit::Box kMessageBox{
    .left = 17, .top = 8, .right = 60, .bottom = 12, .look = kMessageLook};

constexpr int kStatusFirstColumn = 21;
constexpr int kStatusLastColumn = 79;
constexpr int kStatusRow = 25;

}  // namespace

void StatusLine(std::string_view text) {
  const kit::AttributeGuard attribute;
  platform::TextColor(kBlack);
  platform::TextBackground(kLightGrey);
  kit::CaptureScreen();
  // The whole area is blanked first, so that a shorter text leaves nothing of the one before it.
  for (int x = kStatusFirstColumn; x <= kStatusLastColumn; ++x) kit::PutText(x, kStatusRow, " ");
  kit::PutText(kStatusFirstColumn, kStatusRow,
               text.substr(0, kStatusLastColumn - kStatusFirstColumn + 1));
  kit::RestoreScreen(kit::OffScreen);
}

void WaitForKey() {
  // A first code of 0 announces an extended key, whose second code follows at once.
  if (platform::ReadKey() == 0) platform::ReadKey();
}

void ShowRecordUpdated() {
  const kit::ScreenGuard screen;
  kit::CaptureScreen();
  kit::DrawPanel(kMessageBox);
  platform::TextColor(kWhite);
  platform::TextBackground(kRed);
  kit::PutText(21, 10, "Record was updated, Press Any Key...");
  kit::RestoreScreen(kit::OffScreen);
  WaitForKey();
}

namespace {

constexpr std::size_t kDetailWidth = 40;
constexpr std::size_t kDetailRows = 10;

// Words onto rows of at most kDetailWidth; a word longer than a row is cut
// into rows of its own.
std::vector<std::string> WrapDetail(std::string_view detail) {
  std::vector<std::string> rows;
  std::string row;
  std::size_t at = 0;
  while (at < detail.size() && rows.size() < kDetailRows) {
    while (at < detail.size() && detail[at] == ' ') ++at;
    std::size_t end = detail.find(' ', at);
    if (end == std::string_view::npos) end = detail.size();
    std::string_view word = detail.substr(at, end - at);
    at = end;
    while (!word.empty()) {
      const std::size_t room = row.empty() ? kDetailWidth : kDetailWidth - row.size() - 1;
      if (word.size() <= room) {
        if (!row.empty()) row += ' ';
        row += word;
        word = {};
      } else if (!row.empty()) {
        // The word does not fit behind the others: the row is finished and the same word is tried
        // again on an empty one.
        rows.push_back(row);
        row.clear();
      } else {
        // A word of 90 letters gives two rows of 40 here; its last 10 then start a row that later
        // words can join.
        rows.push_back(std::string(word.substr(0, kDetailWidth)));
        word.remove_prefix(kDetailWidth);
      }
    }
  }
  if (!row.empty() && rows.size() < kDetailRows) rows.push_back(row);
  return rows;
}

// A text wider than the box starts left of it, never left of the screen.
int CentredColumn(std::size_t width) {
  return kit::CentredColumn(kMessageBox.left, kMessageBox.right - kMessageBox.left, width);
}

}  // namespace

void ShowMessageBox(std::string_view text, std::string_view detail) {
  const kit::ScreenGuard screen;
  const kit::AttributeGuard attribute;
  const std::vector<std::string> rows = WrapDetail(detail);
  // The detail's rows below the text, past a blank row, grow the box down.
  const int extra = rows.empty() ? 0 : 1 + static_cast<int>(rows.size());
  kit::DrawBox(kMessageBox.Grown({.bottom = extra}));
  platform::TextColor(kWhite);
  platform::TextBackground(kRed);
  kit::WriteColorTextAt(CentredColumn(text.size()), 10, text.substr(0, 80));
  platform::TextColor(kYellow);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    kit::WriteColorTextAt(CentredColumn(rows[i].size()), 12 + static_cast<int>(i), rows[i]);
  }
  WaitForKey();
}

namespace {

// A box of one line of white on red over the whole screen, until a key.
void WaitOnOneLine(const kit::Box& box, int column, std::string_view text) {
  kit::DrawBox(box);
  kit::SetWindow(kit::kWholeScreen);
  kit::SetColors(kWhite, kRed);
  kit::WriteAt(column, box.top + 1, text);
  WaitForKey();
}

}  // namespace

void ShowDuplicateName(const kit::Box& back) {
  const kit::ScreenGuard screen;
  WaitOnOneLine({.left = 18, .top = 7, .right = 58, .bottom = 9, .look = kMessageLook}, 23,
                "Duplicate name, nothing to do");
  platform::TextColor(kBlack);
  platform::TextBackground(kLightGrey);
  kit::SetWindow(back);
}

void ShowDatabaseChanged() {
  const kit::ScreenGuard screen;
  // The caller's window is not passed in here, so the guard brings it back after WaitOnOneLine has
  // changed it.
  const kit::WindowGuard window;
  WaitOnOneLine({.left = 9, .top = 7, .right = 71, .bottom = 9, .look = kMessageLook}, 12,
                "USERS.TDB was changed by another program; nothing written");
}

}  // namespace manager
