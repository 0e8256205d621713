#include "manager/passwords_list.h"

#include <algorithm>
#include <string>

#include "kit/colors.h"
#include "kit/screen.h"
#include "kit/state_guard.h"
#include "manager/message_boxes.h"
#include "manager/site_passwords.h"
#include "platform/console.h"

namespace manager {
namespace {

using namespace kit::color;

constexpr int kVisibleRows = 11;
constexpr int kPerRow = 5;

void DrawPasswords(const kit::ScreenBuffer& emptyBox, kit::UserKey baseKey, int updateAction,
                   int top) {
  kit::OffScreen = emptyBox;
  platform::GotoXY(1, 1);
  const int sites = kit::SiteCount;
  const int last = std::min(top * kPerRow + kVisibleRows * kPerRow, sites);
  int c = 1, r = 1;
  for (int i = top * kPerRow + 1; i <= last; ++i) {
    std::string entry = PasswordEntry(baseKey, i, updateAction);
    if (i % kPerRow == 0) entry.resize(entry.size() - 3);
    const std::string text =
        kit::Fg(kWhite) + entry.substr(0, 5) + kit::FgReset() + entry.substr(5);
    kit::PutColorText(c + 3, r + 8, text);
    c += kit::ColorTextLength(text);
    if (i % kPerRow == 0 && i != last) {
      ++r;
      c = 1;
      platform::GotoXY(1, platform::WhereY() + 1);
    }
  }
  kit::RestoreScreen(kit::OffScreen);
}

}  // namespace

void PasswordsList(kit::UserKey baseKey, int updateAction) {
  if (!SiteKeysReady()) return;
  const kit::ScreenGuard screen;
  const kit::WindowGuard window;
  constexpr kit::BoxLook kPasswordsLook{.frame = kLightCyan, .fill = kCyan, .shadow = true};
  constexpr kit::Box box{.left = 2, .top = 8, .right = 78, .bottom = 20, .look = kPasswordsLook};
  kit::DrawBox(box);
  kit::DrawBoxTitle(box, 50, "Passwords List ", kLightBlue);
  kit::ScreenBuffer emptyBox;
  kit::SaveScreen(emptyBox);
  kit::SetWindow(box.Inner());
  platform::TextBackground(kCyan);
  platform::TextColor(kBlack);

  const int sites = kit::SiteCount;
  const int rows = sites / kPerRow + (sites % kPerRow != 0 ? 1 : 0);
  const int lowestTop = rows - kVisibleRows;
  int top = 0;
  for (;;) {
    DrawPasswords(emptyBox, baseKey, updateAction, top);
    const int ch = platform::ReadKey();
    if (ch == platform::key::kEsc) break;
    if (ch != 0) continue;
    const int code = platform::ReadKey();
    if (code == platform::key::kUp && top > 0) --top;
    if (code == platform::key::kDown && top < lowestTop) ++top;
    if (code == platform::key::kPgDn && top < lowestTop)
      top = std::min(top + kVisibleRows, lowestTop);
    if (code == platform::key::kPgUp && top > 0) top = std::max(top - kVisibleRows, 0);
  }
}

}  // namespace manager
